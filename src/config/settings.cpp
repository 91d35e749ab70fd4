#include "config/settings.h"

namespace config {

const std::string kDomainAddress = std::string("wss://") + kDomainHost + ":65166/signer/";
const std::string kLoopbackDefaultAddress = "wss://127.0.0.1:65166/signer/";

std::string ServerURL = kDomainAddress;
std::string GoldenFilesDir = "golden_files";
std::string SignedFilesDir = "arquivos-assinados";
std::string TestMessagesFile = "arquivos-de-teste/nao-interativas.json";
std::int64_t TestTimeout = 600;

void SetServerPort(const std::string& port) {
  ServerURL = "wss://127.0.0.1:" + port + "/signer/";
}

void SetLocalhost(bool useLocalhost, const std::string& port) {
  if (!useLocalhost) return;
  if (port.empty()) {
    ServerURL = kLoopbackDefaultAddress;
  } else {
    SetServerPort(port);
  }
}

}  // namespace config
