// The global test configuration: the signer's settings file named by
// -test-config (headless mode, the A1 certificate, the time-stamp providers).
// The signer reads the file itself; the harness loads it only to announce it
// and hold it as `globalConfig`. Its values are secrets in part (the password,
// the client secrets) and are never printed or logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace signer {

/// One time-stamp provider's access settings.
struct TimestampProvider {
  std::string ClientID;      ///< JSON "clientId": the client identifier at the provider.
  std::string ClientSecret;  ///< JSON "clientSecret": the client secret at the provider.
  std::string TokenURL;      ///< JSON "tokenUrl": where an access token is obtained.
  std::string StampURL;      ///< JSON "stampUrl": the time-stamp service.
};

/// The A1 certificate the signer uses.
struct A1Certificate {
  std::string Caminho;  ///< JSON "caminho": path of the certificate file.
  std::string Senha;    ///< JSON "senha": password of the certificate.
};

/// The time-stamp services.
struct TimestampServices {
  TimestampProvider Wso2;  ///< JSON "wso2".
  TimestampProvider Plin;  ///< JSON "plin".
};

/// The whole file. Absent and null keys leave their fields empty.
struct GlobalConfig {
  bool GuiHeadless = false;         ///< JSON "guiHeadless": the signer runs without its GUI.
  A1Certificate CertificadoA1;      ///< JSON "certificadoA1".
  TimestampServices CarimboDeTempo; ///< JSON "carimboDeTempo".
};

/// Decodes the file's content: one JSON object (or null, an empty record) with
/// white space around it, after a UTF-8 byte-order mark if there is one. Keys
/// match their fields exactly, else ignoring letter case; unknown keys are
/// ignored; null leaves a field as it is. Empty when the text is not one such
/// value or any value has the wrong JSON type.
std::optional<GlobalConfig> decodeGlobalConfig(std::string_view text);

/// Loads the file at `testConfigPath` (nothing when it is empty, unreadable or
/// does not decode, silently). On success prints "Configuração global carregada
/// de: " with the path as given, stores the record as `globalConfig` and
/// returns it.
std::optional<GlobalConfig> loadGlobalConfig(const std::string& testConfigPath);

/// The process-wide global test configuration: set by a successful load, empty otherwise.
extern std::optional<GlobalConfig> globalConfig;

}  // namespace signer
