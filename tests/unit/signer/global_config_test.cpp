/*
 * Checks how JSON text becomes a GlobalConfig record and how a file of it is loaded, announced on
 * the console and kept. Table cases pass text straight to decodeGlobalConfig, where an empty
 * optional means refusal and a record with empty fields means success. The loading tests write
 * files into a temporary working directory, call loadGlobalConfig with stdout captured, and
 * compare the returned record, the printed text and signer::globalConfig. That global outlives a
 * test, so the fixture clears it before and after each one.
 */
#include "signer/global_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace signer {

// Defined in namespace signer so that argument-dependent lookup finds it from inside gtest and
// std::optional; in the unnamed namespace below it would not be found there.
bool operator==(const TimestampProvider& a, const TimestampProvider& b) {
  return a.ClientID == b.ClientID && a.ClientSecret == b.ClientSecret && a.TokenURL == b.TokenURL &&
         a.StampURL == b.StampURL;
}
// Compares field by field, so a field added to the record has to be added here too, or a wrongly
// decoded value of it would pass every test.
bool operator==(const GlobalConfig& a, const GlobalConfig& b) {
  return a.GuiHeadless == b.GuiHeadless && a.CertificadoA1.Caminho == b.CertificadoA1.Caminho &&
         a.CertificadoA1.Senha == b.CertificadoA1.Senha && a.CarimboDeTempo.Wso2 == b.CarimboDeTempo.Wso2 &&
         a.CarimboDeTempo.Plin == b.CarimboDeTempo.Plin;
}
// gtest calls this overload when a comparison fails, in place of a dump of the object's bytes. It
// should print the same fields that operator== compares, or two records could look alike in a
// failure message.
void PrintTo(const GlobalConfig& c, std::ostream* os) {
  auto provider = [os](const TimestampProvider& p) {
    *os << "{" << p.ClientID << "|" << p.ClientSecret << "|" << p.TokenURL << "|" << p.StampURL << "}";
  };
  *os << "{guiHeadless=" << c.GuiHeadless << " caminho=" << c.CertificadoA1.Caminho
      << " senha=" << c.CertificadoA1.Senha << " wso2=";
  provider(c.CarimboDeTempo.Wso2);
  *os << " plin=";
  provider(c.CarimboDeTempo.Plin);
  *os << "}";
}

}  // namespace signer

namespace {

namespace fs = std::filesystem;
using signer::GlobalConfig;
using testing::ElementsAre;
using testsupport::splitLines;
using testsupport::TempDir;
using testsupport::writeTextFile;

const char* const kFullFile = R"({
  "guiHeadless": true,
  "certificadoA1": {"caminho": "/certs/a1.pfx", "senha": "s3cr\u00e9t\"x"},
  "carimboDeTempo": {
    "wso2": {"clientId": "w-id", "clientSecret": "w-secret", "tokenUrl": "https://w/token", "stampUrl": "https://w/stamp"},
    "plin": {"clientId": "p-id", "clientSecret": "p-secret", "tokenUrl": "https://p/token", "stampUrl": "https://p/stamp"}
  }
})";

GlobalConfig fullRecord() {
  GlobalConfig c;
  c.GuiHeadless = true;
  c.CertificadoA1 = {"/certs/a1.pfx", "s3cr\xC3\xA9t\"x"};
  c.CarimboDeTempo.Wso2 = {"w-id", "w-secret", "https://w/token", "https://w/stamp"};
  c.CarimboDeTempo.Plin = {"p-id", "p-secret", "https://p/token", "https://p/stamp"};
  return c;
}

// All other fields stay at their defaults, so comparing with this record also shows that unknown
// keys left no trace.
GlobalConfig headless() {
  GlobalConfig c;
  c.GuiHeadless = true;
  return c;
}

// An expected value of std::nullopt says that the text must be refused as a whole.
struct DecodeCase {
  const char* name;
  std::string text;
  std::optional<GlobalConfig> expected;
};

class DecodeGlobalConfigTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeGlobalConfigTest, Decodes) {
  // Compares whole optionals, so a refusal and an empty record are never taken for each other.
  EXPECT_EQ(signer::decodeGlobalConfig(GetParam().text), GetParam().expected) << GetParam().text;
}

// Fields that the CaseFoldedKeys text does not mention, such as the client secret, must stay
// empty.
GlobalConfig caseFolded() {
  GlobalConfig c;
  c.GuiHeadless = true;
  c.CertificadoA1.Caminho = "c";
  c.CertificadoA1.Senha = "s";
  c.CarimboDeTempo.Wso2.ClientID = "id";
  c.CarimboDeTempo.Wso2.TokenURL = "t";
  return c;
}

// Belongs to UnicodeFoldedKey, whose key starts with U+017F, the long s. Unicode case folding maps
// that to s, so the key matches stampUrl, which a comparison of ASCII letters alone would miss.
GlobalConfig onlyPlinStamp() {
  GlobalConfig c;
  c.CarimboDeTempo.Plin.StampURL = "s";
  return c;
}

// Null leaves a field empty, but any other wrong type refuses the text: neither 1 nor "true"
// passes for a boolean. Refusal is all or nothing, since WrongTypeAfterGoodFields has a good flag
// and path before the 7 and still yields no record. ExtraKeys hides a false guiHeadless inside an
// unknown array, which must not override the true one at the top. One byte-order mark is skipped,
// and only as the very first bytes.
INSTANTIATE_TEST_SUITE_P(
    GlobalConfig, DecodeGlobalConfigTest,
    testing::Values(
        DecodeCase{"Full", kFullFile, fullRecord()},
        // Loads with an empty record.
        DecodeCase{"EmptyObject", "{}", GlobalConfig{}},
        DecodeCase{"Null", "null", GlobalConfig{}},
        DecodeCase{"WhiteSpaceAround", " \r\n\t{}\n\n", GlobalConfig{}},
        // A byte-order mark at the start (Notepad writes one) is skipped.
        DecodeCase{"ByteOrderMark", "\xEF\xBB\xBF{\"guiHeadless\": true}", headless()},
        DecodeCase{"NullsLeaveFieldsEmpty",
                   R"({"guiHeadless": null, "certificadoA1": null,
                       "carimboDeTempo": {"wso2": null, "plin": {"clientId": null}}})",
                   GlobalConfig{}},
        // Unknown keys are ignored, at every level.
        DecodeCase{"ExtraKeys",
                   R"({"outro": [1, {"guiHeadless": false}], "guiHeadless": true,
                       "certificadoA1": {"tipo": 3}, "carimboDeTempo": {"outro": {}, "wso2": {"x": null}}})",
                   headless()},
        // Keys match exactly, else ignoring letter case.
        DecodeCase{"CaseFoldedKeys",
                   R"({"GUIHEADLESS": true, "CertificadoA1": {"CAMINHO": "c", "Senha": "s"},
                       "carimbodetempo": {"WSO2": {"ClientID": "id", "TOKENURL": "t"}}})",
                   caseFolded()},
        DecodeCase{"UnicodeFoldedKey", "{\"carimboDeTempo\": {\"plin\": {\"\\u017ftampUrl\": \"s\"}}}",
                   onlyPlinStamp()},
        DecodeCase{"NotAPrefixMatch", R"({"guiHeadlessX": true, "guiHead": true})", GlobalConfig{}},
        // Nothing loads.
        DecodeCase{"EmptyText", "", std::nullopt},
        DecodeCase{"OnlyWhiteSpace", "  \n", std::nullopt},
        DecodeCase{"SecondByteOrderMark", "\xEF\xBB\xBF\xEF\xBB\xBF{}", std::nullopt},
        DecodeCase{"ByteOrderMarkAfterWhiteSpace", " \xEF\xBB\xBF{}", std::nullopt},
        DecodeCase{"TrailingData", "{} x", std::nullopt},
        DecodeCase{"SecondValue", "{}{}", std::nullopt},
        DecodeCase{"Malformed", R"({"guiHeadless": tru})", std::nullopt},
        DecodeCase{"TopLevelArray", "[]", std::nullopt},
        DecodeCase{"TopLevelText", "\"config\"", std::nullopt},
        DecodeCase{"TopLevelFalse", "false", std::nullopt},
        DecodeCase{"GuiHeadlessAsText", R"({"guiHeadless": "true"})", std::nullopt},
        DecodeCase{"GuiHeadlessAsNumber", R"({"guiHeadless": 1})", std::nullopt},
        DecodeCase{"CaminhoAsNumber", R"({"certificadoA1": {"caminho": 5}})", std::nullopt},
        DecodeCase{"SenhaAsBoolean", R"({"certificadoA1": {"senha": false}})", std::nullopt},
        DecodeCase{"CertificateAsArray", R"({"certificadoA1": []})", std::nullopt},
        DecodeCase{"ProviderAsText", R"({"carimboDeTempo": {"wso2": "x"}})", std::nullopt},
        DecodeCase{"ProviderKeyAsObject", R"({"carimboDeTempo": {"plin": {"stampUrl": {}}}})", std::nullopt},
        DecodeCase{"WrongTypeAfterGoodFields",
                   R"({"guiHeadless": true, "certificadoA1": {"caminho": "c"}, "carimboDeTempo": 7})",
                   std::nullopt},
        DecodeCase{"WrongTypeUnderFoldedKey", R"({"GuiHeadless": "yes"})", std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

/// Loads from a temporary working directory with the console captured.
class LoadGlobalConfigTest : public testing::Test {
 protected:
  // Clears what an earlier test in the same process may have stored, then remembers the working
  // directory before changing it. Relative paths in the tests resolve against the temporary
  // directory from here on.
  void SetUp() override {
    signer::globalConfig.reset();
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override {
    // Leaves the temporary directory while dir_ still exists; members are destroyed only after
    // TearDown, and some systems refuse to remove a current directory.
    fs::current_path(saved_);
    signer::globalConfig.reset();
  }

  // Each call replaces console_, so a test has to look at the output before it loads again. gtest
  // allows one stdout capture at a time, which is why it is ended here and not left to the caller.
  std::optional<GlobalConfig> load(const std::string& path) {
    testing::internal::CaptureStdout();
    std::optional<GlobalConfig> loaded = signer::loadGlobalConfig(path);
    console_ = testing::internal::GetCapturedStdout();
    return loaded;
  }

  TempDir dir_;
  std::string console_;

 private:
  fs::path saved_;
};

// Three spellings of the same file give the same record but three different lines, since the
// message repeats the argument without resolving it.
TEST_F(LoadGlobalConfigTest, LoadedFileIsAnnouncedWithThePathAsGivenAndKept) {
  writeTextFile(dir_.file("conf/test-config.json"), kFullFile);
  for (const std::string& path : {std::string("conf/test-config.json"), std::string("./conf/../conf/test-config.json"),
                                  dir_.file("conf/test-config.json")}) {
    SCOPED_TRACE(path);
    std::optional<GlobalConfig> loaded = load(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, fullRecord());
    // Matching the complete list of lines also rules out any further output.
    EXPECT_THAT(splitLines(console_), ElementsAre("Configuração global carregada de: " + path));
    EXPECT_EQ(signer::globalConfig, fullRecord());
  }
}

TEST_F(LoadGlobalConfigTest, SecretsAreNeverPrinted) {
  writeTextFile(dir_.file("test-config.json"), kFullFile);
  ASSERT_TRUE(load("test-config.json").has_value());
  // The entry s3cr is the part of the password before its escaped letter, so it would be found
  // whether the password were printed raw or decoded. The path and a client id are held back too.
  for (const char* secret : {"s3cr", "w-secret", "p-secret", "/certs/a1.pfx", "w-id"}) {
    EXPECT_EQ(console_.find(secret), std::string::npos) << secret;
  }
}

TEST_F(LoadGlobalConfigTest, EmptyObjectAndNullLoadAnEmptyRecord) {
  for (const char* content : {"{}\n", "null", "\xEF\xBB\xBF{}"}) {
    SCOPED_TRACE(content);
    // Without this the record stored by the previous round would satisfy the last check, even if
    // this load stored nothing.
    signer::globalConfig.reset();
    writeTextFile(dir_.file("test-config.json"), content);
    // The comparison with a plain record holds only for a filled optional, so a refused file would
    // not pass as an empty record.
    EXPECT_EQ(load("test-config.json"), GlobalConfig{});
    EXPECT_EQ(console_, "Configuração global carregada de: test-config.json\n");
    EXPECT_EQ(signer::globalConfig, GlobalConfig{});
  }
}

// Nothing is reset between the rounds because no round may store anything; one stray store would
// fail its own round and those after it.
TEST_F(LoadGlobalConfigTest, FailuresAreSilentAndStoreNothing) {
  writeTextFile(dir_.file("empty.json"), "");
  writeTextFile(dir_.file("bom.json"), "\xEF\xBB\xBF\xEF\xBB\xBF{}");  // one mark is skipped, not two
  writeTextFile(dir_.file("text-flag.json"), R"({"guiHeadless": "true"})");
  // This path exists but has no text to read, unlike the missing ones, and must be treated the
  // same way.
  fs::create_directory(dir_.file("a-directory.json"));
  for (const std::string path : {"", "missing.json", "no-dir/missing.json", "empty.json", "bom.json",
                                 "text-flag.json", "a-directory.json"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(load(path), std::nullopt);
    EXPECT_EQ(console_, "");
    EXPECT_EQ(signer::globalConfig, std::nullopt);
  }
}

}  // namespace
