// The settings of a run (module `config`).
//
// The built-in values are constants. A run's own settings are one value,
// RunSettings, built once from the command line (buildRunSettings, which also
// settles the signer's address) and then handed down, read-only, to the
// driver and to every test.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "config/correlation.h"
#include "config/response_paths.h"

namespace config {

struct Options;

/// Host name of the signer's domain address.
inline constexpr const char* kDomainHost = "signer.localhost";
/// "wss://signer.localhost:65166/signer/".
extern const std::string kDomainAddress;
/// "wss://127.0.0.1:65166/signer/".
extern const std::string kLoopbackDefaultAddress;

/// Built-in directory of the golden files.
inline constexpr const char* GoldenFilesDir = "golden_files";
/// Built-in directory of signed output files.
inline constexpr const char* SignedFilesDir = "arquivos-assinados";
/// Default catalogue path (default of -t).
inline constexpr const char* TestMessagesFile = "arquivos-de-teste/nao-interativas.json";
/// Default seconds allowed for one test's send and for its whole receive (default of -timeout).
inline constexpr std::int64_t TestTimeout = 600;

/// What a run does with golden files.
enum class GoldenMode {
  kOff,      ///< default verdicts
  kUpdate,   ///< -update: record every response (wins over -test-golden)
  kCompare,  ///< -test-golden: compare every response with its golden file
};

/// The settings of one run, built once and then only read.
struct RunSettings {
  std::string ServerURL = kDomainAddress;           ///< WebSocket address of the signer.
  std::string goldenFilesDir = GoldenFilesDir;      ///< Where golden files are.
  std::string signedFilesDir = SignedFilesDir;      ///< Default directory of signed output files.
  std::chrono::seconds testTimeout{TestTimeout};    ///< Bound of each send, each whole read, each opening.
  GoldenMode goldenMode = GoldenMode::kOff;
  std::string catalogueFile = TestMessagesFile;     ///< The test catalogue (-t).
  std::string runFilter;                            ///< -run: the ids to run (empty: all).
  bool startSigner = false;                         ///< -bg: launch the signer and stop it at the end.
  std::string signerPort;                           ///< -ws: the port a launched signer listens on.
  std::string logSuffix;                            ///< -suffix: in every log file's name.
  std::string testConfigFile;                       ///< -test-config: handed to a launched signer.
  std::string junitFile;                            ///< -junit: the JUnit report (empty: none).
  std::string htmlFile;                             ///< -html: the HTML report (empty: none).
  ResponsePaths ignorePaths;  ///< -ignore: paths whose values every test's golden form ignores.
  bool keepEvidence = false;  ///< Failed tests keep what the HTML report shows of them.
  std::optional<Correlation> correlation;  ///< -correlate: how an answer names its request.
  std::chrono::milliseconds settle{0};     ///< -settle: the wait after each answer for a further one.
  bool verify = false;      ///< -verify: every test verifies its signed outputs unless its entry says not to.
  std::string signingCaFile;  ///< -signing-ca: the authorities signers chain to ("": the platform's trust store).
  std::chrono::milliseconds maxMs{0};      ///< -max-ms: the longest an answer may take, for every test
                                           ///< without its own maxMs (0: no limit).
};

/// Sets settings.ServerURL to the loopback port address "wss://127.0.0.1:" + port + "/signer/".
void SetServerPort(RunSettings& settings, const std::string& port);

/// With useLocalhost true and an empty port, sets settings.ServerURL to the
/// loopback default address. Called any other way it sets the loopback port
/// address for a non-empty port and leaves the address alone when
/// useLocalhost is false.
void SetLocalhost(RunSettings& settings, bool useLocalhost, const std::string& port);

/// The run's settings from its options: everything the run reads of them.
/// Settles ServerURL from -ws and -localhost and prints the selection line
/// ("Usando porta WebSocket customizada: %s" or "Usando localhost ao invés do
/// domínio").
RunSettings buildRunSettings(const Options& options);

}  // namespace config
