// Verifications on several threads at once, as the libraries' one-time
// set-up allows (signatures/xml_library.h): each verification has its own
// documents and contexts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/cms_signing.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"
#include "signing/xml_signing.h"

namespace {

TEST(ConcurrentVerifyTest, EveryKindVerifiesOnSeveralThreadsAtOnce) {
  const auto& identities = signatures_test::identities();
  auto pdf = standin::signing::signPdf(standin::signing::onePagePdf("shared"), identities, {});
  auto xml = standin::signing::signXml("<a><b>shared</b></a>", identities, standin::signing::Breakage::kNone);
  auto cms = standin::signing::signCms("shared", identities, {});
  // The files are signed once, before any thread starts; the threads only read them.
  ASSERT_TRUE(pdf.ok() && xml.ok() && cms.ok());
  const signatures::TrustAnchors anchors = signatures_test::testAnchors();

  std::atomic<int> verified{0};
  std::vector<std::thread> threads;
  constexpr int kThreads = 6;
  constexpr int kRounds = 5;
  for (int t = 0; t < kThreads; ++t) {
    // Capturing by reference holds because every thread is joined before these locals go out of
    // scope.
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        // The list is built in full before the loop body runs: a round calls the three verifiers
        // in turn, then looks at what they gave.
        for (const auto& summaries : {signatures::verifyPdf(pdf.value(), anchors),
                                      signatures::verifyXmlDsig(xml.value(), anchors),
                                      signatures::verifyCms(cms.value(), std::nullopt, anchors)}) {
          // A failed verification shows as a missing count. The size check comes first because
          // front() needs a vector that is not empty.
          if (summaries.size() == 1 && summaries.front().verified()) ++verified;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 6 threads with 5 rounds of 3 kinds make 90.
  EXPECT_EQ(verified.load(), kThreads * kRounds * 3);
}

}  // namespace
