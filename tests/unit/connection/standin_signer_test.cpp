// The stand-in signer answers in the shapes of the signer contract, which the
// tests of the other subsystems rely on (the large replies and the frames it
// makes are tested in standin_signer_posix_test.cpp, with OpenSSL, as the
// stand-in is built: on Linux only).
#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"

namespace connection {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One request and the answer expected to it. `whole` suits replies that are fixed to the last
// byte; the signing replies also carry other members, so only a telling part of them is compared.
struct AnswerCase {
  const char* name;
  const char* request;
  const char* expected;  // a part of the reply, or all of it when `whole`
  bool whole;
};

class StandinAnswerTest : public ConnectionTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(StandinAnswerTest, AnswersInTheContractsShape) {
  testsupport::StandinSigner signer;
  auto opened = SignerConnection::open(signer.url(), kTestLimit);
  ASSERT_TRUE(opened.ok()) << opened.message();
  // The reference points into `opened`, which owns the connection and so has to outlive every use
  // of `conn`.
  SignerConnection& conn = *opened.value();
  // The request goes out exactly as written in the case, which lets the table hold texts that are
  // no JSON object, such as null and [1].
  ASSERT_TRUE(conn.sendText(GetParam().request).ok());
  std::string reply;
  common::Status status = conn.readMessage(reply);
  ASSERT_TRUE(status.ok()) << status.message();
  if (GetParam().whole) {
    EXPECT_EQ(reply, GetParam().expected);
  } else {
    EXPECT_THAT(reply, HasSubstr(GetParam().expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contract, StandinAnswerTest,
    ::testing::Values(
        // "JVBERi0" is the base64 of "%PDF-", "PD94bWwg" that of "<?xml ".
        AnswerCase{"SignPdfIsBase64", R"({"command":"sign","type":"pdf"})",
                   R"("signature":"JVBERi0)", false},
        AnswerCase{"SignXmlIsBase64", R"({"command":"sign","type":"xml"})",
                   R"("signature":"PD94bWwg)", false},
        AnswerCase{"SignCarriesTheVolatileKeys", R"({"command":"sign","type":"pdf"})",
                   R"("notAfterDateCertificate":")", false},
        AnswerCase{"SignTextIsPlain", R"({"command":"sign","type":"text","doc":"a"})",
                   R"("signature":"stand-in signature of map[command:sign doc:a type:text]")",
                   false},
        AnswerCase{"SignXmlListHasTwo", R"({"command":"signxml"})",
                   R"({"listOfSignatures":["\u003c?xml)", false},
        AnswerCase{"SignXmlDsigListHasTwo", R"({"command":"signxmldsig"})",
                   R"(number=\"2\")", false},
        AnswerCase{"SigningTimeOnRequest", R"({"command":"sign","type":"text","standin":{"signingTime":true}})",
                   R"("signingTime":"20)", false},
        AnswerCase{"Cancel", R"({"command":"cancel"})", R"({"actionCanceled":true})", true},
        AnswerCase{"CanceledFlag", R"({"command":"sign","actionCanceled":true})",
                   R"({"actionCanceled":true})", true},
        AnswerCase{"UnknownCommand", R"({"command":"frobnicate"})",
                   R"({"error":"Unknown command: frobnicate"})", true},
        AnswerCase{"NullRequest", "null", R"({"error":"empty request"})", true},
        AnswerCase{"NotAnObject", "[1]", R"({"error":"invalid request"})", true}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

struct TwiceCase {
  const char* name;
  const char* script;
  int atLeastMs;  // between the first answer and the second
};

class StandinTwiceTest : public ConnectionTest, public ::testing::WithParamInterface<TwiceCase> {};

TEST_P(StandinTwiceTest, AnswersTwiceWithTheSameReply) {
  testsupport::StandinSigner signer;
  auto opened = SignerConnection::open(signer.url(), kTestLimit);
  ASSERT_TRUE(opened.ok()) << opened.message();
  SignerConnection& conn = *opened.value();
  ASSERT_TRUE(conn.sendText(std::string(R"({"command":"sign","type":"text","standin":)") + GetParam().script + "}")
                  .ok());
  std::string first, second;
  ASSERT_TRUE(conn.readMessage(first).ok());
  // Taken only after the first answer has been read, so the time for opening the connection and
  // for the first answer stays out of the measured gap.
  const auto firstAt = Clock::now();
  ASSERT_TRUE(conn.readMessage(second).ok());
  EXPECT_GE(Clock::now() - firstAt, std::chrono::milliseconds(GetParam().atLeastMs));
  EXPECT_THAT(first, HasSubstr("stand-in signature of "));
  // Compares the full text, so the second answer has to be a repeat of the first and not a newly
  // made signature.
  EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(Script, StandinTwiceTest,
                         ::testing::Values(TwiceCase{"AtOnce", R"({"twice":true})", 0},
                                           TwiceCase{"Later", R"({"twice":true,"extraDelayMs":300})", 250}),
                         [](const ::testing::TestParamInfo<TwiceCase>& info) { return info.param.name; });

TEST_F(ConnectionTest, StandinTakesTheSignersLaunchArguments) {
  testsupport::StandinSigner signer(
      testsupport::serverCertificate(),
      {"-Dfile.encoding=UTF-8", "-Xmx2048m", "--add-opens=java.base/java.lang=ALL-UNNAMED", "-jar",
       "target/signer.jar", "-bg", "-test-config", "/abs/test-config.json"});
  ASSERT_NE(signer.port(), 0);
  // The path given after -test-config comes back on the very first line of output, which shows
  // that it was picked out from among the other arguments.
  EXPECT_THAT(signer.standardOutput(), StartsWith("test-config: /abs/test-config.json\n"));
}

}  // namespace
}  // namespace connection
