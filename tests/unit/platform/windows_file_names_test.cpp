// The rule for names that Windows would not store as plain files. The rule is
// text handling, checked here on every build; only the Windows build applies it.
#include "platform/windows_file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string name;
  std::string fault;  // empty: stored as a plain file
};

constexpr const char* kStream = "':' in a file name names an alternate data stream on Windows";
constexpr const char* kDot = "Windows drops a dot at the end of a file name";
constexpr const char* kSpace = "Windows drops a space at the end of a file name";

std::string device(const std::string& base) {
  return base + " is a reserved device name on Windows, with or without an extension";
}

class WindowsNameFaultTest : public testing::TestWithParam<NameCase> {};

/// `fault` is `expected`, where an empty `expected` means that the name is accepted.
void expectFault(const std::optional<std::string>& fault, const std::string& expected) {
  EXPECT_EQ(fault.value_or(""), expected) << (expected.empty() ? "should be accepted" : "should be refused");
}

TEST_P(WindowsNameFaultTest, NamesTheRuleOrAccepts) {
  expectFault(platform::windowsNameFault(GetParam().name), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNameFaultTest,
    testing::Values(
        // Device names, in any case, with or without extensions (the part
        // before the first dot counts, less trailing spaces).
        NameCase{"NUL", device("NUL")}, NameCase{"nul.pdf", device("nul")},
        NameCase{"CON", device("CON")}, NameCase{"Con.golden.received", device("Con")},
        NameCase{"PRN.txt", device("PRN")}, NameCase{"aux", device("aux")},
        NameCase{"COM1", device("COM1")}, NameCase{"com9.p7s", device("com9")},
        NameCase{"LPT1", device("LPT1")}, NameCase{"lpt9.xml", device("lpt9")},
        NameCase{"NUL .pdf", device("NUL")},
        NameCase{"COM\u00b9", device("COM\u00b9")}, NameCase{"LPT\u00b3.pdf", device("LPT\u00b3")},
        // Near misses are plain names.
        NameCase{"NUL-0.p7s", ""}, NameCase{"NULL", ""}, NameCase{"xCON", ""},
        NameCase{"COM0", ""}, NameCase{"COM10", ""}, NameCase{"LPT", ""},
        NameCase{"COMA", ""}, NameCase{"COM\u00b4", ""}, NameCase{".NUL", ""},
        NameCase{"a.NUL", ""},
        // A colon starts a stream name.
        NameCase{"PDF:1.pdf", kStream}, NameCase{":", kStream}, NameCase{"NUL:", kStream},
        // A trailing dot or space is dropped; inside a name they are fine.
        NameCase{"a.", kDot}, NameCase{"a..", kDot}, NameCase{"NUL.", kDot}, NameCase{"b ", kSpace},
        NameCase{"x.pdf ", kSpace}, NameCase{"a..pdf", ""}, NameCase{"a b.pdf", ""},
        NameCase{".golden", ""}, NameCase{".", ""}, NameCase{"..", ""},
        // Characters Windows refuses in names, control characters included.
        NameCase{"a<b", "'<' is not allowed in a file name on Windows"},
        NameCase{"a>b", "'>' is not allowed in a file name on Windows"},
        NameCase{"\"q\".pdf", "'\"' is not allowed in a file name on Windows"},
        NameCase{"a|b", "'|' is not allowed in a file name on Windows"},
        NameCase{"why?.pdf", "'?' is not allowed in a file name on Windows"},
        NameCase{"*.pdf", "'*' is not allowed in a file name on Windows"},
        NameCase{"tab\there", "control character U+0009 is not allowed in a file name on Windows"},
        NameCase{"\x1f", "control character U+001F is not allowed in a file name on Windows"},
        NameCase{std::string("nul\0.pdf", 8), "control character U+0000 is not allowed in a file name on Windows"},
        // The first fault met, left to right, is the one named.
        NameCase{"a?b:c", "'?' is not allowed in a file name on Windows"},
        // Everything else is stored as written: accents, DEL, other punctuation.
        NameCase{"a\u00e7\u00e3o.pdf", ""}, NameCase{"x\x7f", ""}, NameCase{"a;b,c=d+e[f]#%&'.pdf", ""},
        NameCase{"", ""}));

struct PathCase {
  const char* path;
  std::string fault;  // empty: accepted
};

class WindowsPathFaultTest : public testing::TestWithParam<PathCase> {};

// Only the last element is judged: a drive and the directories before it are
// not the file's name.
TEST_P(WindowsPathFaultTest, JudgesTheLastElement) {
  expectFault(platform::windowsPathFault(GetParam().path), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathFaultTest,
    testing::Values(PathCase{"arquivos-assinados\\NUL.pdf", "NUL is a reserved device name on Windows, with or without an extension"},
                    PathCase{"arquivos-assinados/PDF:1.pdf", kStream},
                    PathCase{"C:\\out\\a.", kDot},
                    PathCase{"C:\\out\\T1.pdf", ""},
                    PathCase{"C:T1.pdf", ""},
                    PathCase{"c:con", "con is a reserved device name on Windows, with or without an extension"},
                    PathCase{"Z:\\tmp\\NUL\\T1.pdf", ""},
                    PathCase{"\\\\?\\C:\\out\\T1.pdf", ""},
                    PathCase{"golden_files\\sub/ok.golden", ""},
                    PathCase{"PDF:1", kStream}));

}  // namespace
