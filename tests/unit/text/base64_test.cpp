#include "text/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/base64_text.h"

namespace text {
namespace {

using namespace std::string_literals;

struct Decoded {
  const char* name;
  std::string text;
  std::string bytes;
};

class DecodesTest : public ::testing::TestWithParam<Decoded> {};

TEST_P(DecodesTest, GivesTheBytes) {
  common::Result<std::string> result = decodeBase64(GetParam().text);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result.value(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Base64, DecodesTest,
    ::testing::Values(
        Decoded{"Empty", "", ""},
        Decoded{"TwoPads", "Zg==", "f"},
        Decoded{"OnePad", "Zm8=", "fo"},
        Decoded{"NoPad", "Zm9v", "foo"},
        Decoded{"SeveralGroupsTwoPads", "Zm9vYg==", "foob"},
        Decoded{"SeveralGroupsOnePad", "Zm9vYmE=", "fooba"},
        Decoded{"SeveralGroupsNoPad", "Zm9vYmFy", "foobar"},
        Decoded{"HighAlphabet", "+/+/", "\xfb\xff\xbf"},
        Decoded{"AllZeroBytes", "AAAA", "\0\0\0"s},
        Decoded{"SpareBitsNotChecked", "Zh==", "f"},
        Decoded{"SpareBitsNotCheckedOnePad", "Zm9=", "fo"},
        Decoded{"CrlfLines", "Zm9v\r\nYmFy\r\n", "foobar"},
        Decoded{"LfLines", "Zm9v\nYmFy\n", "foobar"},
        Decoded{"BreaksInsideGroups", "Z\r\nm\n9\rvY\nmFy", "foobar"},
        Decoded{"BreakBeforeText", "\r\nZm9v", "foo"},
        Decoded{"BreakBetweenPads", "Zg=\r\n=", "f"},
        Decoded{"BreakBeforePad", "Zm8\r\n=", "fo"},
        Decoded{"BreaksAfterPadding", "Zg==\r\n\r\n", "f"},
        Decoded{"CrlfOnly", "\r\n", ""},
        Decoded{"LineBreaksOnly", "\n\r\n\r\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Rejected {
  const char* name;
  std::string text;
  std::size_t position;
};

class RejectsTest : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectsTest, NamesTheOffendingByte) {
  common::Result<std::string> result = decodeBase64(GetParam().text);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(),
            "illegal base64 data at input byte " + std::to_string(GetParam().position));
}

INSTANTIATE_TEST_SUITE_P(
    Base64, RejectsTest,
    ::testing::Values(
        // Bytes outside the alphabet.
        Rejected{"Space", "Zm9v Zm9v", 4},
        Rejected{"LeadingSpace", " Zm9v", 0},
        Rejected{"Tab", "Zm9v\tYmFy", 4},
        Rejected{"UrlSafeMinus", "Zm-v", 2},
        Rejected{"UrlSafeUnderscore", "Zm9v_w==", 4},
        Rejected{"NulByte", "Zm\0v"s, 2},
        Rejected{"NonAscii", "Zm9\xc3\xa9", 3},
        Rejected{"InLaterLine", "Zm9v\r\nYm.y", 8},
        // Last group not completed by pads.
        Rejected{"OneChar", "Z", 1},
        Rejected{"TwoCharsNoPad", "Zg", 2},
        Rejected{"ThreeCharsNoPad", "Zm8", 3},
        Rejected{"FiveChars", "Zm9vY", 5},
        Rejected{"TwoCharsOnePad", "Zg=", 3},
        Rejected{"TwoCharsOnePadThenBreak", "Zg=\r\n", 5},
        Rejected{"TwoCharsPadThenData", "Zg=A", 3},
        Rejected{"TwoCharsNoPadThenBreak", "Zg\r\n", 4},
        // Pads in the first or second place of a group.
        Rejected{"PadOnly", "=", 0},
        Rejected{"FourPads", "====", 0},
        Rejected{"PadSecond", "Z===", 1},
        Rejected{"PadFirstOfLaterGroup", "Zm9v=Zm9", 4},
        Rejected{"PadAfterBreak", "Zm9v\r\n==", 6},
        // Anything but line breaks after the padding.
        Rejected{"GroupAfterPadding", "Zg==Zg==", 4},
        Rejected{"DataAfterBreakAfterPadding", "Zm8=\r\nA", 6},
        Rejected{"ThirdPad", "Zg===", 4},
        Rejected{"PadAfterOnePad", "Zm8==", 4},
        Rejected{"SpaceAfterPadding", "Zg== ", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain encoder checks every byte value and the mixing of whole groups
// with line breaks at every width.
std::string encode(const std::string& bytes) { return testsupport::encodeBase64(bytes); }

std::string breakLines(const std::string& text, std::size_t width, const std::string& lineBreak) {
  std::string broken;
  for (std::size_t i = 0; i < text.size(); i += width) broken += text.substr(i, width) + lineBreak;
  return broken;
}

TEST(Base64, DecodesEveryByteValue) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (std::size_t shift = 0; shift < 3; ++shift) {
    const std::string data = bytes.substr(shift);
    common::Result<std::string> result = decodeBase64(encode(data));
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(result.value(), data) << "shift " << shift;
  }
}

TEST(Base64, LineBreaksAtAnyWidthAreSkipped) {
  std::string data;
  for (int b = 0; b < 40; ++b) data += static_cast<char>(b * 37 + 11);
  for (std::size_t length = 0; length <= data.size(); ++length) {
    const std::string text = encode(data.substr(0, length));
    for (std::size_t width = 1; width <= 9; ++width) {
      for (const std::string lineBreak : {"\r\n", "\n", "\r"}) {
        common::Result<std::string> result = decodeBase64(breakLines(text, width, lineBreak));
        ASSERT_TRUE(result.ok()) << "length " << length << " width " << width << ": "
                                 << result.message();
        EXPECT_EQ(result.value(), data.substr(0, length)) << "length " << length << " width " << width;
      }
    }
  }
}

}  // namespace
}  // namespace text

namespace text {
namespace {

/// Keeps what it is given, write by write; fails from the `failAt`-th write on.
class ChunkSink : public common::ByteSink {
 public:
  common::Status write(std::string_view bytes) override {
    if (++writes >= failAt) return common::Error{"write out.pdf: no space left on device"};
    largest = std::max(largest, bytes.size());
    text.append(bytes);
    return common::Status::Ok();
  }
  std::string text;
  std::size_t largest = 0;
  int writes = 0;
  int failAt = 1 << 30;
};

/// The texts of both tables: decoded in pieces they must give what the whole
/// decoding gives, with the same error at the same byte.
std::vector<std::string> streamedTexts() {
  std::vector<std::string> texts;
  for (const Decoded& c : {Decoded{"", "Zm9vYmFy", ""}, Decoded{"", "Zm9vYg==", ""}, Decoded{"", "Zm9vYmE=", ""},
                           Decoded{"", "Zm9v\r\nYmFy\r\n", ""}, Decoded{"", "\r\n\r\n", ""}, Decoded{"", "Zm9vYmF", ""},
                           Decoded{"", "Zm9v YmFy", ""}, Decoded{"", "Zg==\r\nZg==", ""}, Decoded{"", "=Zm9", ""}}) {
    texts.push_back(c.text);
  }
  std::string long64;
  for (int i = 0; i < 5000; ++i) long64 += "QUJDREVGR0hJSktM";  // "ABCDEFGHIJKL"
  texts.push_back(long64);
  texts.push_back(long64 + "QQ==");
  texts.push_back(long64.substr(0, 40000) + "!" + long64.substr(40000));
  return texts;
}

TEST(Base64Streamed, EveryChunkSizeGivesTheWholeDecodingOrItsError) {
  for (const std::string& text : streamedTexts()) {
    const common::Result<std::string> whole = decodeBase64(text);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{7}, std::size_t{4096},
                              std::size_t{1} << 20}) {
      SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes, chunks of " + std::to_string(chunk));
      ChunkSink sink;
      const Base64Outcome outcome = decodeBase64To(text, sink, chunk);
      EXPECT_FALSE(outcome.writeError);
      if (whole.ok()) {
        EXPECT_FALSE(outcome.decodeError);
        EXPECT_EQ(sink.text, whole.value());
        EXPECT_EQ(outcome.bytes, whole.value().size());
        EXPECT_LE(sink.largest, std::max<std::size_t>(chunk, 3));
      } else {
        ASSERT_TRUE(outcome.decodeError);
        EXPECT_EQ(outcome.decodeError->message, whole.message());
      }
    }
  }
}

TEST(Base64Streamed, AFailedWriteStopsTheDecodingAndIsReported) {
  const std::string text = streamedTexts()[9];
  ChunkSink sink;
  sink.failAt = 3;
  const Base64Outcome outcome = decodeBase64To(text, sink, 1000);
  ASSERT_TRUE(outcome.writeError);
  EXPECT_EQ(outcome.writeError->message, "write out.pdf: no space left on device");
  EXPECT_FALSE(outcome.decodeError);
  EXPECT_EQ(sink.writes, 3) << "no write after the failed one";
  EXPECT_EQ(sink.text.size(), 2 * 999u);
}

}  // namespace
}  // namespace text
