#include "mix.h"

#include <charconv>
#include <iterator>
#include <utility>

#include "json/value.h"
#include "json/writer.h"

namespace soak {
namespace {

/// How often each behaviour comes, per thousand tests, in the order of Behaviour.
constexpr std::array<unsigned, static_cast<std::size_t>(Behaviour::kCount)> kWeights = {
    585,  // kSign
    50,   // kSignList
    15,   // kNullReply
    40,   // kUnknownCommand
    10,   // kMissingCommand
    50,   // kErrorReply
    50,   // kExpectedError
    30,   // kUnexpectedPass
    70,   // kCancel
    70,   // kInvalidJson
    15,   // kClose
    15,   // kDrop
};

/// How often a reply goes out in a particular way, per thousand tests that send one.
/// Replies cut into frames or messages are rare: the stand-in writes each
/// piece on its own, and with Nagle's algorithm on its socket every piece
/// after the first waits for the harness's delayed acknowledgement (about
/// 40 ms), where a whole reply takes a fraction of a millisecond.
constexpr unsigned kFragmentsPerMille = 2;
constexpr unsigned kMessagesPerMille = 2;
constexpr unsigned kBinaryPerMille = 150;
constexpr unsigned kPingPerMille = 100;
constexpr unsigned kExtraPerMille = 30;
/// Per thousand tests that send a reply: the reply sent twice, half of them
/// the second time a few milliseconds later (a signer that answers twice).
constexpr unsigned kTwicePerMille = 10;
constexpr int kLongestTwiceDelayMs = 20;
/// Per thousand of all tests: a short delay before the stand-in answers.
constexpr unsigned kDelayPerMille = 20;
constexpr int kLongestDelayMs = 5;
/// Replies shorter than this are never cut into frames or messages, so that
/// no piece is empty.
constexpr std::size_t kShortestCutReply = 16;

/// Texts that are not a JSON object; each fails the read at once, without
/// waiting for bytes that would never come.
constexpr const char* kInvalidReplies[] = {
    "not json", "{\"a\":1]", "[1,2]", "42", "\"text\"", "}", "{\"a\" 1}", "true",
};

/// Messages nobody asked for; each would change the verdict of the next test
/// if it were taken for that test's response.
constexpr const char* kExtraMessages[] = {
    "{\"unsolicited\":true}",
    "{\"error\":\"unsolicited\"}",
    "{\"actionCanceled\":true}",
    "not json",
};

constexpr const char* kSignTypes[] = {"pdf", "xml", "text", ""};
constexpr const char* kDescription = "soak: refused on purpose";
/// Signed files go to a few names, so that long runs do not leave one file per test.
constexpr std::uint64_t kFileNames = 64;
constexpr unsigned kOwnFileNamePerMille = 100;
constexpr unsigned kOutputDirPerMille = 50;

std::string expectedLine(const std::string& id, const std::string& status,
                         const std::string& command) {
  return "ID: " + id + ", Status: " + status + ", Command: " + command;
}

unsigned styleBit(Style style) { return 1u << static_cast<unsigned>(style); }

std::string failureWithError(const std::string& id, const std::string& command,
                             const std::string& renderedError) {
  return expectedLine(id, "Failure", command) + ", Error: " + renderedError;
}

}  // namespace

const char* behaviourName(Behaviour behaviour) {
  switch (behaviour) {
    case Behaviour::kSign: return "sign";
    case Behaviour::kSignList: return "sign-list";
    case Behaviour::kNullReply: return "null-reply";
    case Behaviour::kUnknownCommand: return "unknown-command";
    case Behaviour::kMissingCommand: return "missing-command";
    case Behaviour::kErrorReply: return "error-reply";
    case Behaviour::kExpectedError: return "expected-error";
    case Behaviour::kUnexpectedPass: return "unexpected-pass";
    case Behaviour::kCancel: return "cancel";
    case Behaviour::kInvalidJson: return "invalid-json";
    case Behaviour::kClose: return "close";
    case Behaviour::kDrop: return "drop";
    case Behaviour::kCount: break;
  }
  return "?";
}

const char* styleName(Style style) {
  switch (style) {
    case Style::kFragments: return "fragments";
    case Style::kMessages: return "messages";
    case Style::kBinary: return "binary";
    case Style::kPing: return "ping";
    case Style::kDelay: return "delay";
    case Style::kTwice: return "answered-twice";
    case Style::kTwiceLate: return "answered-twice-late";
    case Style::kCount: break;
  }
  return "?";
}

std::string testId(std::uint64_t number) { return "soak-" + std::to_string(number); }

bool parseTestId(const std::string& id, std::uint64_t& number) {
  constexpr std::string_view kPrefix = "soak-";
  if (id.size() <= kPrefix.size() || id.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const char* first = id.data() + kPrefix.size();
  const char* last = id.data() + id.size();
  auto [end, error] = std::from_chars(first, last, number);
  return error == std::errc() && end == last && (number == 0 || *first != '0');
}

std::uint64_t Mix::below(std::uint64_t bound) {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return (z ^ (z >> 31)) % bound;
}

/// One test while it is being made.
struct Mix::Draft {
  json::Object entry;
  json::Object request;
  json::Object script;  ///< The request's "standin" member.
  std::string command = "sign";
  std::string status;                         ///< The verdict's status, when it carries no error.
  std::string error;                          ///< The rendered error, when the verdict carries one.
  std::size_t replySize = kShortestCutReply;  ///< Generated replies are longer.
  bool sendsReply = true;

  void reply(std::string text) {
    replySize = text.size();
    script["reply"] = std::move(text);
  }
};

SoakTest Mix::next() {
  SoakTest test;
  test.id = testId(number_++);
  std::uint64_t pick = below(1000);
  std::size_t kind = 0;
  while (pick >= kWeights[kind]) pick -= kWeights[kind++];
  test.behaviour = static_cast<Behaviour>(kind);

  Draft draft;
  draft.entry["id"] = test.id;
  switch (test.behaviour) {
    case Behaviour::kSign: sign(draft, false); break;
    case Behaviour::kUnexpectedPass: sign(draft, true); break;
    case Behaviour::kSignList:
      draft.command = below(2) == 0 ? "signxml" : "signxmldsig";
      draft.request["documents"] =
          json::Array{"<a/>", "<b>" + std::to_string(below(1000)) + "</b>"};
      draft.status = "Success";
      break;
    case Behaviour::kNullReply:
      draft.request["type"] = "text";
      draft.reply("null");
      draft.status = "Success";
      break;
    case Behaviour::kUnknownCommand: unknownCommand(draft, false); break;
    case Behaviour::kExpectedError: unknownCommand(draft, true); break;
    case Behaviour::kMissingCommand:
      draft.command.clear();
      draft.request["type"] = "pdf";
      draft.error = "missing command";
      break;
    case Behaviour::kErrorReply: errorReply(draft); break;
    case Behaviour::kCancel: cancel(draft); break;
    case Behaviour::kInvalidJson:
      draft.reply(kInvalidReplies[below(std::size(kInvalidReplies))]);
      draft.replySize = 0;  // never cut: a piece left unread would answer the next test
      draft.status = "Failure";
      break;
    case Behaviour::kClose:
    case Behaviour::kDrop:
      draft.script[test.behaviour == Behaviour::kClose ? "close" : "drop"] = true;
      draft.sendsReply = false;
      draft.status = "Failure";
      test.endsConnection = true;
      break;
    case Behaviour::kCount: break;
  }
  if (draft.sendsReply) replyStyle(draft, test);
  if (chance(kDelayPerMille)) {
    draft.script["delayMs"] = static_cast<double>(1 + below(kLongestDelayMs));
    test.styles |= styleBit(Style::kDelay);
  }
  if (chance(kOutputDirPerMille)) draft.entry["outputDir"] = "out/" + std::to_string(below(8));

  if (!draft.command.empty()) draft.request["command"] = draft.command;
  if (!draft.script.empty()) draft.request["standin"] = std::move(draft.script);
  draft.entry["messageContent"] = std::move(draft.request);
  if (auto description = draft.entry.find("description"); description != draft.entry.end()) {
    test.description = description->second.asString();
  }
  json::appendWireForm(test.entry, json::MaybeObject(std::move(draft.entry)));
  test.verdict = draft.error.empty() ? expectedLine(test.id, draft.status, draft.command)
                                     : failureWithError(test.id, draft.command, draft.error);
  test.passes = draft.error.empty() && draft.status.rfind("Success", 0) == 0;
  if (test.sendsExtra && test.passes) {
    test.answeredTwiceVerdict =
        failureWithError(test.id, draft.command, "the signer answered with 2 messages, not one");
  }
  return test;
}

void Mix::sign(Draft& draft, bool expectedToFail) {
  if (const char* type = kSignTypes[below(std::size(kSignTypes))]; *type != '\0') {
    draft.request["type"] = type;
  }
  draft.request["document"] = "document " + std::to_string(below(1000000));
  if (!chance(kOwnFileNamePerMille)) {
    draft.entry["fileName"] = "signed-" + std::to_string(below(kFileNames));
  }
  if (expectedToFail) {
    draft.entry["expectedToFail"] = true;
    draft.entry["description"] = kDescription;
    draft.status = std::string("Failure (Should have failed: ") + kDescription + ")";
  } else {
    draft.status = "Success";
  }
}

void Mix::unknownCommand(Draft& draft, bool expectedToFail) {
  draft.command = "verify-" + std::to_string(below(10));
  if (!expectedToFail) {
    draft.error = "Unknown command: " + draft.command;
    return;
  }
  draft.entry["expectedToFail"] = true;
  if (chance(500)) {
    draft.entry["description"] = kDescription;
    draft.status = std::string("Success (Expected Failure: ") + kDescription + ")";
  } else {
    draft.status = "Success (Expected Failure)";
  }
}

void Mix::errorReply(Draft& draft) {
  const std::string k = std::to_string(below(1000));
  switch (below(5)) {
    case 0:
      draft.reply("{\"error\":\"soak error " + k + "\"}");
      draft.error = "soak error " + k;
      break;
    case 1:
      draft.reply("{\"error\":" + k + "}");
      draft.error = k;
      break;
    case 2:
      draft.reply("{\"error\":{\"code\":" + k + ",\"detail\":\"refused\"}}");
      draft.error = "map[code:" + k + " detail:refused]";
      break;
    case 3:
      draft.reply("{\"error\":null}");
      draft.error = "<nil>";
      break;
    default:
      draft.reply("{\"error\":[\"a\",\"b " + k + "\"]}");
      draft.error = "[a b " + k + "]";
      break;
  }
}

void Mix::cancel(Draft& draft) {
  switch (below(3)) {
    case 0: draft.command = "cancel"; break;
    case 1: draft.request["actionCanceled"] = true; break;
    default: draft.reply("{\"actionCanceled\":true}"); break;
  }
  draft.status = "Cancelled";
}

void Mix::replyStyle(Draft& draft, SoakTest& test) {
  json::Object& script = draft.script;
  if (draft.replySize >= kShortestCutReply && chance(kFragmentsPerMille)) {
    script["fragments"] = static_cast<double>(2 + below(3));
    test.styles |= styleBit(Style::kFragments);
  }
  if (draft.replySize >= kShortestCutReply && chance(kMessagesPerMille)) {
    script["messages"] = static_cast<double>(2 + below(2));
    test.styles |= styleBit(Style::kMessages);
  }
  if (chance(kBinaryPerMille)) {
    script["binary"] = true;
    test.styles |= styleBit(Style::kBinary);
  }
  if (chance(kPingPerMille)) {
    script["pingFirst"] = true;
    test.styles |= styleBit(Style::kPing);
  }
  if (extras_ && chance(kExtraPerMille)) {
    script["extra"] = kExtraMessages[below(std::size(kExtraMessages))];
    test.sendsExtra = true;
  } else if (extras_ && chance(kTwicePerMille)) {
    script["twice"] = true;
    test.answeredTwice = true;
    if (chance(500)) {
      script["extraDelayMs"] = static_cast<double>(1 + below(kLongestTwiceDelayMs));
      test.answeredLate = true;
      test.styles |= styleBit(Style::kTwiceLate);
    } else {
      test.styles |= styleBit(Style::kTwice);
    }
  }
}

void MixCounts::add(const SoakTest& test) {
  ++behaviours[static_cast<std::size_t>(test.behaviour)];
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (test.styles & styleBit(static_cast<Style>(i))) ++styles[i];
  }
  if (test.sendsExtra) ++extras;
}

std::string MixCounts::describe() const {
  std::string out;
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    if (!out.empty()) out += ", ";
    out += behaviourName(static_cast<Behaviour>(i));
    out += " " + std::to_string(behaviours[i]);
  }
  out += ";";
  for (std::size_t i = 0; i < styles.size(); ++i) {
    out +=
        std::string(" ") + styleName(static_cast<Style>(i)) + " " + std::to_string(styles[i]) + ",";
  }
  return out + " extra messages " + std::to_string(extras);
}

}  // namespace soak
