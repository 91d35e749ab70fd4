// The project's scripts that tests and the demo rely on.
#include <filesystem>

#include "e2e/run_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(TESTAR_SOURCE_DIR) + "/scripts/make-test-certs";

/// Runs bash with `command` in `dir`.
testsupport::ProcessOutcome shell(const fs::path& dir, const std::string& command,
                                  std::vector<std::string> environment = {}) {
  testsupport::RunOptions options;
  options.workingDirectory = dir.string();
  options.extraEnvironment = std::move(environment);
  return testsupport::runProcess("/bin/bash", {"-c", command}, options);
}

/// Every entry under `dir`, hidden ones included, relative to it.
std::vector<std::string> entries(const fs::path& dir) {
  // Directories are listed as well as files, so a leftover empty directory shows up too. The
  // iterator throws when the directory does not exist. Its order is unspecified, hence the sort.
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().lexically_relative(dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct CertsCase {
  const char* name;
  // Empty stands for an absolute path, which is known only once the test has its temporary
  // directory.
  const char* dirArgument;  // as given on the command line, from the working directory
  const char* madeIn;       // where the files end up, relative to the working directory
};

class MakeTestCertsTest : public testing::TestWithParam<CertsCase> {};

// The script is started from "sub", one level below the temporary directory, so that "../up" still
// lands inside it. The exact listing catches both a missing file and a scratch file left over.
TEST_P(MakeTestCertsTest, MakesTheSetWhereverDirIsAndLeavesNothingElse) {
  testsupport::TempDir work;
  fs::create_directories(work.path() / "sub");
  std::string dirArgument = GetParam().dirArgument;
  if (dirArgument.empty()) dirArgument = (work.path() / "abs").string();
  auto outcome = shell(work.path() / "sub", "'" + kScript + "' '" + dirArgument + "'");
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(entries(work.path() / "sub" / GetParam().madeIn),
              testing::ElementsAre("ca.key", "ca.pem", "expired.key", "expired.pem", "mismatch.key", "mismatch.pem",
                                   "other-ca.key", "other-ca.pem", "other-signer.key", "other-signer.pem",
                                   "server.key", "server.pem", "signer-expired.key", "signer-expired.pem",
                                   "signer.key", "signer.pem", "store-ca.key", "store-ca.pem", "store-server.key",
                                   "store-server.pem", "untrusted.key", "untrusted.pem"));
}

// madeIn is resolved from "sub" as well: "../up" leads to up beside it, and the empty argument
// becomes the absolute path of abs, which is "../abs" seen from there.
INSTANTIATE_TEST_SUITE_P(Dirs, MakeTestCertsTest,
                         testing::Values(CertsCase{"Relative", "certs", "certs"},
                                         CertsCase{"RelativeNested", "a/b/certs", "a/b/certs"},
                                         CertsCase{"Parent", "../up", "../up"},
                                         CertsCase{"Absolute", "", "../abs"}),
                         [](const testing::TestParamInfo<CertsCase>& info) { return info.param.name; });

// Makes key generation fail halfway and checks that the target directory exists but is empty.
TEST(MakeTestCertsFailureTest, FailureLeavesNoPrivateKeyBehind) {
  testsupport::TempDir work;
  // An openssl that makes one key, then fails.
  fs::create_directories(work.path() / "bin");
  // The fake writes "key" into whatever file name follows -out, so "-out ca.key" leaves a ca.key.
  // Once that file is in the current directory, a call whose first argument is req exits 1; other
  // calls succeed without doing more.
  testsupport::writeTextFile(work.path() / "bin" / "openssl",
                             "#!/bin/sh\n"
                             "for a in \"$@\"; do case \"$prev\" in -out) echo key > \"$a\" ;; esac; prev=$a; done\n"
                             "[ -e ca.key ] && [ \"$1\" = req ] && exit 1\n"
                             "exit 0\n");
  // The file needs its execute permission, or the shell could not run it as openssl.
  fs::permissions(work.path() / "bin" / "openssl", fs::perms::owner_all);
  // The fake's directory comes first in PATH and so hides the real openssl, while the system
  // directories still supply the script's other tools.
  auto outcome = shell(work.path(), "'" + kScript + "' certs",
                       {"PATH=" + (work.path() / "bin").string() + ":/usr/bin:/bin"});
  EXPECT_NE(outcome.exitStatus, 0);
  EXPECT_THAT(entries(work.path() / "certs"), testing::IsEmpty()) << "a scratch directory was left";
}

}  // namespace
