/*
 * Checks the lexical path functions joinPath and cleanPath with two tables of cases. Each row
 * holds the input and the expected path written with '/', which nativePath turns into the
 * platform's form before comparing, so one table serves every platform. The paths are relative or
 * made up, and no test creates a file for them.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "support/native_path.h"

namespace {

using testsupport::nativePath;

struct JoinCase {
  const char* dir;
  const char* name;
  const char* joined;  // with '/' as the separator
};

class JoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsAndCleans) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(platform::joinPath(c.dir, c.name), nativePath(c.joined))
      << "joinPath(\"" << c.dir << "\", \"" << c.name << "\")";
}

// Cleaning applies to the joined whole, so a name can cancel parts of the directory. With "a" and
// "../../x", the first ".." removes "a" and the second has nothing left to remove, so it stays:
// "../x". Below a root that leftover is dropped instead, giving "/x" for "/a".
INSTANTIATE_TEST_SUITE_P(
    Paths, JoinPathTest,
    testing::Values(
        // Plain joins: one separator between the two.
        JoinCase{"arquivos-assinados", "T1.pdf", "arquivos-assinados/T1.pdf"},
        JoinCase{"out/", "T1.pdf", "out/T1.pdf"},
        JoinCase{"out", "/T1.pdf", "out/T1.pdf"},
        // Empty parts are ignored; both empty give the empty path.
        JoinCase{"", "T1.pdf", "T1.pdf"},
        JoinCase{"arquivos-assinados", "", "arquivos-assinados"},
        JoinCase{"", "", ""},
        // Ids and file names holding separators and dot elements take effect.
        JoinCase{"a/b", "../c", "a/c"},
        JoinCase{"out", "x/./y//z/", "out/x/y/z"},
        JoinCase{"golden_files", "sub/T1.golden", "golden_files/sub/T1.golden"},
        JoinCase{"a", "..", "."},
        JoinCase{"a", "../../x", "../x"},
        JoinCase{"../a", "../../x", "../../x"},
        JoinCase{".", "x", "x"},
        JoinCase{"./out", "./x", "out/x"},
        // Dot-dot never climbs above the root.
        JoinCase{"/", "../x", "/x"},
        JoinCase{"/a", "../../x", "/x"},
        JoinCase{"/", "", "/"},
        // Names that only look like dot elements are kept.
        JoinCase{"out", "...", "out/..."},
        JoinCase{"out", ".golden", "out/.golden"},
        JoinCase{"out", "..x", "out/..x"}));

struct CleanCase {
  const char* path;
  const char* cleaned;
};

class CleanPathTest : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanPathTest, Cleans) {
  const CleanCase& c = GetParam();
  EXPECT_EQ(platform::cleanPath(c.path), nativePath(c.cleaned)) << "cleanPath(\"" << c.path << "\")";
}

// The empty path cleans to ".", whereas joining two empty parts gives the empty path. In
// "a/b/../../c" each ".." removes the nearest part before it, first "b", then "a", leaving "c".
// Only the root keeps a trailing separator.
INSTANTIATE_TEST_SUITE_P(Paths, CleanPathTest,
                         testing::Values(CleanCase{"", "."}, CleanCase{".", "."}, CleanCase{"./", "."},
                                         CleanCase{"..", ".."}, CleanCase{"../..", "../.."},
                                         CleanCase{"a/..", "."}, CleanCase{"a/../..", ".."},
                                         CleanCase{"/", "/"}, CleanCase{"//", "/"},
                                         CleanCase{"/..", "/"}, CleanCase{"/../a/./b/", "/a/b"},
                                         CleanCase{"a//b///c", "a/b/c"}, CleanCase{"a/b/../../c", "c"},
                                         CleanCase{"abc/", "abc"}));

}  // namespace
