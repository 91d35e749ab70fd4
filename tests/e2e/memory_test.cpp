// When memory runs out: one response too large for the memory the harness
// may use fails its test only, and anything else that exhausts memory ends
// the run through the fatal path, which still stops a signer started in
// background mode. The limit is the address space (RLIMIT_AS) of testar.
#include <filesystem>

#include "e2e/background_fixture.h"
#include "e2e/run_fixture.h"
#include "support/testar_command.h"
#include "support/wine.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using e2e::BackgroundModeTest;
using e2e::RunTest;

#ifdef TESTAR_SANITIZED
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

// Under Wine the limit cannot bound testar.exe; the tests then say so.
#define SKIP_UNDER_WINE()                                                             \
  if (testsupport::testarUnderWine()) GTEST_SKIP() << testsupport::wine8::kNoMemoryLimit


constexpr long kLimitMiB = 400;

TEST_F(RunTest, ResponseLargerThanTheMemoryLeftFailsItsTestAndTheNextRuns) {
  SKIP_UNDER_SANITIZERS();
  SKIP_UNDER_WINE();
  // A signature of 384 MiB: 512 MiB of base64 cannot fit in 400 MiB.
  const std::string catalogue =
      R"([{"id":"BIG","messageContent":{"command":"sign","type":"pdf","standin":{"signatureBytes":402653184}}},)"
      R"({"id":"NEXT","messageContent":{"command":"sign","type":"text"}}])";
  testsupport::writeTextFile(dir_.path() / "cat.json", catalogue);
  testsupport::RunOptions options = runOptions();
  options.addressSpaceLimitMiB = kLimitMiB;
  auto outcome = testsupport::runProcess(TESTAR_BINARY, {"-t", "cat.json", "-ws", portText()}, options);

  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: BIG, Status: Failure, Command: sign",
                                       "ID: NEXT, Status: Success, Command: sign"));
  EXPECT_THAT(detailed(), Contains(testing::AllOf(StartsWith("Error receiving response for message ID BIG: out of "
                                                             "memory after "),
                                                  testing::EndsWith(" bytes of the response"))));
  EXPECT_THAT(consoleLines(outcome), Contains(StartsWith("  BIG: Failure: out of memory after ")));
}

TEST_F(BackgroundModeTest, MemoryRunningOutOutsideATestIsFatalAndStillStopsTheSigner) {
  SKIP_UNDER_SANITIZERS();
  SKIP_UNDER_WINE();
  // A million entries: more than the limit leaves for the catalogue.
  std::string entries = "[null";
  entries.reserve(5 * 1000 * 1000 + 8);
  for (int i = 1; i < 1000 * 1000; ++i) entries += ",null";
  testsupport::writeTextFile(harness_ / "cat.json", entries + "]");
  testsupport::RunOptions options;
  options.addressSpaceLimitMiB = 150;

  auto outcome = runBackground({}, 60, options);

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(e2e::fatalLine(outcome), StartsWith("Unexpected error: "));
  const auto lines = e2e::consoleLines(outcome.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), e2e::kStopLine);
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(e2e::endsSoon(javaPid())) << "the signer outlived testar";
}

}  // namespace
