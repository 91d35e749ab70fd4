// The process-wide settings of a run (module `config`).
//
// They take their built-in values at start. Only ServerURL ever changes, and
// at most once: by the address selection, right after the options are parsed
// and the global test configuration is loaded. After that they are only read.
#pragma once

#include <cstdint>
#include <string>

namespace config {

/// Host name of the signer's domain address.
inline constexpr const char* kDomainHost = "signer.localhost";
/// "wss://signer.localhost:65166/signer/".
extern const std::string kDomainAddress;
/// "wss://127.0.0.1:65166/signer/".
extern const std::string kLoopbackDefaultAddress;

/// WebSocket address of the signer; starts as the domain address.
extern std::string ServerURL;
/// Directory of the golden files: "golden_files".
extern std::string GoldenFilesDir;
/// Default directory of signed output files: "arquivos-assinados".
extern std::string SignedFilesDir;
/// Default catalogue path: "arquivos-de-teste/nao-interativas.json".
extern std::string TestMessagesFile;
/// Seconds allowed for one test's send and for its whole receive: 600.
extern std::int64_t TestTimeout;

/// Sets ServerURL to the loopback port address "wss://127.0.0.1:" + port + "/signer/".
void SetServerPort(const std::string& port);

/// With useLocalhost true and an empty port, sets ServerURL to the loopback
/// default address. Called any other way it sets the loopback port address for
/// a non-empty port and leaves ServerURL alone when useLocalhost is false.
void SetLocalhost(bool useLocalhost, const std::string& port);

}  // namespace config
