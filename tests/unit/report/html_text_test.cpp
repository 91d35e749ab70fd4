/*
 * Feeds tables of raw texts to the functions that place them in an HTML report and compares the
 * exact bytes that come out. Text content, link values and links between folders follow different
 * rules, so they are tested apart. The text and link functions append to a string the caller owns,
 * while relativeReference returns its result. SCOPED_TRACE adds the row's name to a failure, which
 * a loop over rows would not show by itself.
 */
#include "report/html_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "report/report_links.h"

namespace report {
namespace {

using namespace std::string_literals;

struct TextCase {
  const char* name;
  std::string text;
  std::string html;
};

// UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

// Invalid bytes are replaced one for one: FF, a C3 without its continuation byte and the three
// bytes of an encoded surrogate give five replacements, with the parenthesis between them kept. A
// C1 control is well-formed, so its two bytes give one.
TEST(HtmlText, ShowsEveryByteAsTextNeverAsMarkup) {
  const std::vector<TextCase> table = {
      {"plain text unchanged", "PDF-1 sign ok", "PDF-1 sign ok"},
      {"markup", "<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"an attribute that tries to end", "\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
      {"an entity stays text", "&amp; &#60;", "&amp;amp; &amp;#60;"},
      {"tab and line feed kept", "a\tb\nc", "a\tb\nc"},
      {"carriage return and escape shown", "a\r\x1b[31m", "a\xE2\x90\x8D\xE2\x90\x9B[31m"},
      {"NUL and DEL shown", "a\0b\x7f"s, "a\xE2\x90\x80" "b\xE2\x90\xA1"},
      {"C1 controls replaced", "\xC2\x80\xC2\x9F", kFffd + kFffd},
      {"invalid UTF-8 replaced byte by byte", "a\xFF\xC3(\xED\xA0\x80", "a" + kFffd + kFffd + "(" + kFffd + kFffd + kFffd},
      {"letters beyond ASCII kept", "Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const TextCase& row : table) {
    SCOPED_TRACE(row.name);
    // The tag already in the string must come through unescaped, since the function may touch only
    // what it appends.
    std::string out = "<p>";
    appendHtmlText(out, row.text);
    EXPECT_EQ(out, "<p>" + row.html);
  }
}

TEST(HtmlText, LongTextsKeepEveryCharacter) {
  std::string text;
  std::string html;
  for (int i = 0; i < 100000; ++i) {
    text += "plain words <b> & \xC3\xA9 ";
    html += "plain words &lt;b&gt; &amp; \xC3\xA9 ";
  }
  std::string out;
  appendHtmlText(out, text);
  // EXPECT_EQ would print both strings on a mismatch, about 3 MB each.
  EXPECT_TRUE(out == html);
}

// A colon in a relative path is encoded so that a browser cannot take what precedes it for a
// scheme; a file URL needs its colons and keeps them.
TEST(HrefValue, EncodesWhatCouldChangeTheLink) {
  const std::vector<TextCase> table = {
      {"a plain relative path", "golden_files/T1.golden", "golden_files/T1.golden"},
      {"parent folders", "../out/a.pdf", "../out/a.pdf"},
      {"quotes, spaces, query and fragment", "a \"b\"?c#d.pdf", "a%20%22b%22%3Fc%23d.pdf"},
      {"a scheme in a relative path", "javascript:alert(1)", "javascript%3Aalert%281%29"},
      {"a percent sign", "100%.pdf", "100%25.pdf"},
      {"letters beyond ASCII as UTF-8", "assinatura-\xC3\xA9.pdf", "assinatura-%C3%A9.pdf"},
      {"a backslash in a POSIX file name", "a\\b", "a%5Cb"},
      {"a file URL keeps its colons", "file:///C:/out/a b.pdf", "file:///C:/out/a%20b.pdf"},
  };
  for (const TextCase& row : table) {
    SCOPED_TRACE(row.name);
    std::string out;
    appendHrefValue(out, row.text);
    EXPECT_EQ(out, row.html);
  }
}

struct LinkCase {
  const char* name;
  std::string from;
  std::string to;
  std::string reference;
};

// Shared folders are compared as whole names: from /w/run to /w/run2/x.pdf only /w is shared,
// which gives one step up and then run2/x.pdf.
TEST(RelativeReference, LinksFromTheReportsFolder) {
  const std::vector<LinkCase> table = {
      {"a file beside the report", "/w/run", "/w/run/golden_files/T1.golden", "golden_files/T1.golden"},
      {"a file above it", "/w/run/reports", "/w/run/golden_files/T1.golden", "../golden_files/T1.golden"},
      {"two folders up and down again", "/w/a/b", "/w/c/d.pdf", "../../c/d.pdf"},
      {"a report at the root", "/", "/w/x.pdf", "w/x.pdf"},
      {"a common prefix that is not a folder", "/w/run", "/w/run2/x.pdf", "../run2/x.pdf"},
  };
  for (const LinkCase& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(relativeReference(row.from, row.to), row.reference);
  }
}

// No relative path leads from one drive to another, so that row expects a full file URL. Drive
// letters match in either case.
TEST(RelativeReference, WindowsDrivesAndSeparators) {
  if (platform::pathSeparator() != '\\') GTEST_SKIP() << "backslashes separate paths on Windows only";
  const std::vector<LinkCase> table = {
      {"backslashes", "C:\\w\\run", "C:\\w\\run\\golden_files\\T1.golden", "golden_files/T1.golden"},
      {"a drive letter in another case", "c:\\w\\run", "C:\\w\\out\\a.pdf", "../out/a.pdf"},
      {"another drive", "C:\\w\\run", "D:\\out\\a.pdf", "file:///D:/out/a.pdf"},
  };
  for (const LinkCase& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(relativeReference(row.from, row.to), row.reference);
  }
}

}  // namespace
}  // namespace report
