// The soak test's catalogue: a seeded, reproducible stream of tests, each
// scripting the stand-in signer (through the request's "standin" member) to
// behave in one of many ways, with the verdict the harness must give it.
//
// The same seed always gives the same tests in the same order, whatever the
// length of the run, so a run of 4N tests starts with the N tests of a run of
// N, and the checks regenerate the tests instead of keeping them in memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace soak {

/// What the stand-in is made to do with one request.
enum class Behaviour {
  kSign,            ///< a signature for a pdf, xml, text or other document
  kSignList,        ///< a list of XML signatures
  kNullReply,       ///< the JSON text null: no error, so a pass
  kUnknownCommand,  ///< the stand-in's error for a command it does not know
  kMissingCommand,  ///< the stand-in's error for a request without a command
  kErrorReply,      ///< a scripted {"error": ...} with a string, number, object or null
  kExpectedError,   ///< an error for a test marked expectedToFail: a pass
  kUnexpectedPass,  ///< a signature for a test marked expectedToFail: a failure
  kCancel,          ///< {"actionCanceled": true}, asked for in three ways
  kInvalidJson,     ///< a reply that is not a JSON object
  kClose,           ///< a close frame instead of a reply
  kDrop,            ///< the TCP connection dropped instead of a reply
  kCount
};

/// The name of a behaviour in the run's figures ("sign", "close", ...).
const char* behaviourName(Behaviour behaviour);

/// How the stand-in sends its answer, besides at once as one text message.
enum class Style { kFragments, kMessages, kBinary, kPing, kDelay, kTwice, kTwiceLate, kCount };

/// The name of a style in the run's figures ("fragments", "ping", ...).
const char* styleName(Style style);

/// One test of the catalogue.
struct SoakTest {
  std::string id;       ///< "soak-<number>", numbered from 0.
  std::string entry;    ///< The catalogue entry, compact JSON.
  std::string description;  ///< The entry's description ("" when it has none).
  std::string verdict;  ///< The synthetic-log line expected, without the date-time prefix.
  /// With an extra message, for a test that would pass: its line when the
  /// harness finds the extra message after the reply ("" otherwise).
  std::string answeredTwiceVerdict;
  bool passes = false;  ///< Whether the summary counts it as passed.
  Behaviour behaviour = Behaviour::kSign;
  bool endsConnection = false;  ///< The signer ends the connection: the next test reconnects.
  bool sendsExtra = false;      ///< A message nobody asked for follows the reply.
  /// The reply goes out twice: at once (in the same write), or some
  /// milliseconds later (`answeredLate`), in a write of its own.
  bool answeredTwice = false;
  bool answeredLate = false;
  unsigned styles = 0;          ///< Bit 1 << Style for each style it has.
};

/// The id of test `number`.
std::string testId(std::uint64_t number);
/// The number in an id made by testId; false when `id` is not one.
bool parseTestId(const std::string& id, std::uint64_t& number);

class Mix {
 public:
  /// `extras`: whether unrequested messages after a reply are in the mix.
  Mix(std::uint64_t seed, bool extras) : state_(seed), extras_(extras) {}

  /// The next test.
  SoakTest next();

 private:
  struct Draft;
  /// A signature request; marked expectedToFail when asked, and then a failure.
  void sign(Draft& draft, bool expectedToFail);
  /// A command the stand-in does not know; marked expectedToFail when asked, and then a pass.
  void unknownCommand(Draft& draft, bool expectedToFail);
  /// A scripted reply with an error member of some kind.
  void errorReply(Draft& draft);
  /// A cancellation, asked for by command, by request member or by scripted reply.
  void cancel(Draft& draft);
  /// How the reply goes out (frames, messages, binary, ping), recorded in
  /// `test`, and whether an extra message or the reply again follows it.
  void replyStyle(Draft& draft, SoakTest& test);

  /// A pseudo-random number below `bound` (splitmix64: the same on every platform).
  std::uint64_t below(std::uint64_t bound);
  bool chance(unsigned perMille) { return below(1000) < perMille; }

  std::uint64_t state_;
  bool extras_;
  std::uint64_t number_ = 0;
};

/// How many tests of each behaviour and style, and how many sent an extra message.
struct MixCounts {
  std::array<std::uint64_t, static_cast<std::size_t>(Behaviour::kCount)> behaviours{};
  std::array<std::uint64_t, static_cast<std::size_t>(Style::kCount)> styles{};
  std::uint64_t extras = 0;

  void add(const SoakTest& test);
  /// "sign 1170, sign-list 96, ...; fragments 4, ..., extra messages 61".
  std::string describe() const;
};

}  // namespace soak
