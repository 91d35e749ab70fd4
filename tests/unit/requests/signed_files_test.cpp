/*
 * Checks which files saveSignedFiles writes for a signer's response, under which names and with
 * which bytes, what it logs, and how many writes it counts as failed. The fixture points it at a
 * temporary directory and a log in memory, and the tests compare both with what they expect
 * afterwards. A table covers naming, decoding and the cases where nothing is saved; separate tests
 * cover paths and the replacing of earlier files. Write failures are provoked by a missing
 * subdirectory or by a directory standing where a file should go.
 */
#include "requests/signed_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/settings.h"
#include "signed_files_fixture.h"
#include "support/capture.h"
#include "support/memory_sink.h"
#include "support/temp_dir.h"

namespace requests {
namespace {

namespace fs = std::filesystem;
using testsupport::entriesUnder;
using requests_test::kSaved;
using requests_test::SignedFilesTest;
using requests_test::withList;
using requests_test::withSignature;
using testsupport::MemorySink;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// One call and its whole outcome: files and lines are compared for equality, so an extra file or
// log line fails the row just as a missing one does.
struct SaveCase {
  const char* name;
  json::Object response;
  std::string command;
  std::string reqType;
  std::string fileName;
  std::map<std::string, std::string> files;  ///< name in the directory -> content
  std::vector<std::string> lines;            ///< "{dir}" stands for the directory
};

class SavesTest : public SignedFilesTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavesTest, WritesTheFilesAndLines) {
  const SaveCase& c = GetParam();
  // Rows that save nothing also expect 0, because a skipped signature is no failed write.
  // PdfNotPaddedSavedAsText expects 0 too: its decoding fails and is logged, but the text is then
  // written as it is.
  EXPECT_EQ(save(c.response, c.command, c.reqType, c.fileName), 0);

  EXPECT_EQ(files(), c.files);
  std::vector<std::string> expected;
  for (std::string line : c.lines) {
    // The placeholder is six characters long with its slash, so the name starts at at + 6. In
    // "Saved signed file: {dir}/T1-1.p7s" it is found at 19 and the name begins at 25. Going
    // through path() gives the expected line the same native form of the path as the log has.
    const auto at = line.find("{dir}/");
    if (at != std::string::npos) line = line.substr(0, at) + path(line.substr(at + 6));
    expected.push_back(line);
  }
  // The order counts as well: list files are logged by index, and the single signature comes after
  // them.
  EXPECT_EQ(lines(), expected);
}

// List files are named by message ID and index, and elements that are not text use up an index
// too: after a number at 0, "sig-1" becomes T1-1.p7s. A given file name replaces only the name of
// index 0, so it goes unused when that element is not text. List texts are written undecoded. A
// single signature is decoded for "pdf" and "xml" in lower case only: "Zm9v" gives the 3 bytes
// "foo" for "pdf", but stays 4 bytes for "PDF", "text" or no type.
INSTANTIATE_TEST_SUITE_P(
    SignedFiles, SavesTest,
    ::testing::Values(
        // List signatures.
        SaveCase{"NumberThenText", withList({json::NumberText{"1"}, "sig-1"}), "sign", "pdf", "",
                 {{"T1-1.p7s", "sig-1"}}, {"Saved signed file: {dir}/T1-1.p7s"}},
        SaveCase{"NumberThenTextWithFileName", withList({json::NumberText{"1"}, "sig-1"}), "sign",
                 "pdf", "named.p7s", {{"T1-1.p7s", "sig-1"}},
                 {"Saved signed file: {dir}/T1-1.p7s"}},
        SaveCase{"ThreeTextsWithFileName", withList({"a", "b", "c"}), "signpkcs7", "",
                 "named.p7s", {{"named.p7s", "a"}, {"T1-1.p7s", "b"}, {"T1-2.p7s", "c"}},
                 {"Saved signed file: {dir}/named.p7s", "Saved signed file: {dir}/T1-1.p7s",
                  "Saved signed file: {dir}/T1-2.p7s"}},
        SaveCase{"OtherKindsUseUpIndexes", withList({nullptr, true, json::Array{}, json::Object{}, "e"}),
                 "", "", "", {{"T1-4.p7s", "e"}}, {"Saved signed file: {dir}/T1-4.p7s"}},
        SaveCase{"EmptyTextGivesEmptyFile", withList({""}), "sign", "pdf", "",
                 {{"T1-0.p7s", ""}}, {"Saved signed file: {dir}/T1-0.p7s"}},
        SaveCase{"ListTextWrittenUndecoded", withList({"Zm9v"}), "sign", "pdf", "",
                 {{"T1-0.p7s", "Zm9v"}}, {"Saved signed file: {dir}/T1-0.p7s"}},
        SaveCase{"ListThatIsText", {{"listOfSignatures", "sig"}}, "sign", "pdf", "", {}, {}},
        SaveCase{"ListThatIsObject", {{"listOfSignatures", json::Object{{"0", "sig"}}}}, "sign",
                 "pdf", "", {}, {}},
        SaveCase{"SignXmlListIsXml", withList({"<a/>"}), "signxml", "", "",
                 {{"T1-0.xml", "<a/>"}}, {"Saved signed file: {dir}/T1-0.xml"}},
        SaveCase{"SignXmlDsigIgnoresSignature", withList({"<a/>"}, withSignature("Zm9v")),
                 "signxmldsig", "xml", "", {{"T1-0.xml", "<a/>"}},
                 {"Saved signed file: {dir}/T1-0.xml"}},
        // Single signature: content and extension by type.
        SaveCase{"PdfDecoded", withSignature("Zm9vYmFy"), "sign", "pdf", "",
                 {{"T1.pdf", "foobar"}}, {kSaved + "{dir}/T1.pdf (6 bytes)"}},
        SaveCase{"PdfInCapitalsRaw", withSignature("Zm9v"), "sign", "PDF", "",
                 {{"T1.pdf", "Zm9v"}}, {kSaved + "{dir}/T1.pdf (4 bytes)"}},
        SaveCase{"TextRaw", withSignature("Zm9v"), "sign", "text", "", {{"T1.txt", "Zm9v"}},
                 {kSaved + "{dir}/T1.txt (4 bytes)"}},
        SaveCase{"NoTypeRawPdf", withSignature("Zm9v"), "sign", "", "", {{"T1.pdf", "Zm9v"}},
                 {kSaved + "{dir}/T1.pdf (4 bytes)"}},
        SaveCase{"XmlWithCrlfDecoded", withSignature("PGRv\r\nYy8+\r\n"), "sign", "xml", "",
                 {{"T1.xml", "<doc/>"}}, {kSaved + "{dir}/T1.xml (6 bytes)"}},
        SaveCase{"PdfNotPaddedSavedAsText", withSignature("Zm9vYg"), "sign", "pdf", "",
                 {{"T1.pdf", "Zm9vYg"}},
                 {"Error decoding signature for message ID T1: illegal base64 data at input byte 6",
                  kSaved + "{dir}/T1.pdf (6 bytes)"}},
        SaveCase{"PdfLineBreaksOnlyEmpty", withSignature("\r\n\r\n"), "sign", "pdf", "",
                 {{"T1.pdf", ""}}, {kSaved + "{dir}/T1.pdf (0 bytes)"}},
        SaveCase{"SignatureWithFileName", withSignature("Zm9v"), "sign", "xml", "out.bin",
                 {{"out.bin", "foo"}}, {kSaved + "{dir}/out.bin (3 bytes)"}},
        SaveCase{"ErrorMemberDoesNotStopSaving", withSignature("Zm9v", {{"error", "failed"}}),
                 "sign", "pdf", "", {{"T1.pdf", "foo"}}, {kSaved + "{dir}/T1.pdf (3 bytes)"}},
        // Single signature: when it is not saved.
        SaveCase{"CommandNotSign", withSignature("Zm9v"), "signpdf", "pdf", "", {}, {}},
        SaveCase{"CommandInCapitals", withSignature("Zm9v"), "Sign", "pdf", "", {}, {}},
        SaveCase{"EmptySignature", withSignature(""), "sign", "pdf", "", {}, {}},
        SaveCase{"SignatureNotText", {{"signature", json::NumberText{"12"}}}, "sign", "pdf", "",
                 {}, {}},
        // Both: the single signature is written last over the same path.
        SaveCase{"BothWithFileName", withList({"list-sig"}, withSignature("Zm9v")), "sign", "pdf",
                 "out.pdf", {{"out.pdf", "foo"}},
                 {"Saved signed file: {dir}/out.pdf", kSaved + "{dir}/out.pdf (3 bytes)"}},
        SaveCase{"BothWithoutFileName", withList({"list-sig"}, withSignature("Zm9v")), "sign",
                 "pdf", "", {{"T1-0.p7s", "list-sig"}, {"T1.pdf", "foo"}},
                 {"Saved signed file: {dir}/T1-0.p7s", kSaved + "{dir}/T1.pdf (3 bytes)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file name is given here, which shows that the name alone does not bring a file into being when
// there is no response.
TEST_F(SignedFilesTest, NullResponseWritesNothing) {
  save(std::nullopt, "sign", "pdf", "out.pdf");
  EXPECT_THAT(files(), IsEmpty());
  EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(SignedFilesTest, ReplacesAnEarlierFileWhole) {
  // The old content is longer than the new 3 bytes, so a write that did not truncate the file
  // would leave the old tail after "foo".
  testsupport::writeTextFile(path("T1.pdf"), "an earlier, much longer signature");
  save(withSignature("Zm9v"), "sign", "pdf");
  EXPECT_EQ(testsupport::readTextFile(path("T1.pdf")), "foo");
}

TEST_F(SignedFilesTest, PathIsJoinedAndCleaned) {
  // The subdirectory has to exist beforehand, because saving does not create it;
  // MissingSubdirectoryIsNotCreated holds the other half of this rule.
  fs::create_directory(path("sub"));
  // Called directly because save() passes dir() unchanged, and this test needs the trailing
  // slashes. The message ID brings a subdirectory and a "." step of its own, and the logged path
  // must show neither these nor the doubled slash.
  saveSignedFiles(withSignature("Zm9v"), "sign", "pdf", "sub/./T1", "", dir() + "//", detailedLogger_);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"sub", "<dir>"}, {"sub/T1.pdf", "foo"}}));
  EXPECT_THAT(lines(), ElementsAre(kSaved + path("sub/T1.pdf") + " (3 bytes)"));
}

TEST_F(SignedFilesTest, MissingSubdirectoryIsNotCreated) {
  // Both elements are tried and counted, so the first failure does not end the loop over the list.
  // The message ID appears in the log as given, slash included.
  EXPECT_EQ(save(withList({"a", "b"}), "sign", "", "", "missing/T1"), 2);
  EXPECT_THAT(files(), IsEmpty());
  EXPECT_THAT(lines(), ElementsAre(StartsWith("Error writing signed file for message ID missing/T1: "),
                                   StartsWith("Error writing signed file for message ID missing/T1: ")));
}

TEST_F(SignedFilesTest, FailedWriteDoesNotStopTheOthers) {
  fs::create_directory(path("T1-0.p7s"));  // a directory where the first file goes
  EXPECT_EQ(save(withList({"a", "b"}, withSignature("Zm9v")), "sign", "pdf"), 1);

  // The directory in the way is left as it was, and both the later list element and the single
  // signature still reach the disk.
  EXPECT_EQ(files(), (std::map<std::string, std::string>{
                         {"T1-0.p7s", "<dir>"}, {"T1-1.p7s", "b"}, {"T1.pdf", "foo"}}));
  const std::vector<std::string> logged = lines();
  // The lines are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_THAT(logged[0], StartsWith("Error writing signed file for message ID T1: "));
  // What follows the prefix is the system's own wording, which differs between platforms; the test
  // only asks that some reason is there.
  EXPECT_GT(logged[0].size(), std::string("Error writing signed file for message ID T1: ").size());
  EXPECT_EQ(logged[1], "Saved signed file: " + path("T1-1.p7s"));
  EXPECT_EQ(logged[2], kSaved + path("T1.pdf") + " (3 bytes)");
}

// The type also decides the name of the blocked file: T1.txt for "text", otherwise T1 with the
// type as its extension.
struct UnwrittenCase {
  const char* name;
  std::string signature;
  std::string reqType;
};

class UnwrittenSignatureTest : public SignedFilesTest, public ::testing::WithParamInterface<UnwrittenCase> {};

TEST_P(UnwrittenSignatureTest, CountsOnceWhateverWasTried) {
  // A directory where the file goes: decoding, the fallback to the text as it
  // is and the plain write all fail, and the file counts once.
  const std::string name = std::string("T1") + (GetParam().reqType == "text" ? ".txt" : "." + GetParam().reqType);
  // A directory cannot be opened as a file for writing, so this blocks the write for any user,
  // even one whom permissions do not stop.
  fs::create_directory(path(name));
  EXPECT_EQ(save(withSignature(GetParam().signature), "sign", GetParam().reqType), 1);
  // Contains is used instead of an exact list because a signature that cannot be decoded also logs
  // its decoding error.
  EXPECT_THAT(lines(), testing::Contains(StartsWith("Error writing signed file for message ID T1: ")));
}

// The rows take three routes to the same failed write: decoded content, the raw text after
// decoding failed, and a type that is never decoded. The second would count 2 if the fallback were
// counted apart from the first attempt.
INSTANTIATE_TEST_SUITE_P(SignedFiles, UnwrittenSignatureTest,
                         ::testing::Values(UnwrittenCase{"DecodedPdf", "Zm9v", "pdf"},
                                           UnwrittenCase{"XmlThatIsNotBase64", "<not base64>", "xml"},
                                           UnwrittenCase{"PlainText", "sig", "text"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace requests
