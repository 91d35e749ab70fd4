// The global test configuration. Whatever decodes is valid JSON with texts
// in well-formed UTF-8; the record written back as JSON decodes to the same
// record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_check.h"
#include "json/document_cursor.h"
#include "json/writer.h"
#include "signer/global_config.h"

namespace {

// The member names have to be the ones decodeGlobalConfig reads, since a field stored under
// another name would be lost on the second decode and fail the final comparison.
json::Object providerObject(const signer::TimestampProvider& provider) {
  return {{"clientId", provider.ClientID},
          {"clientSecret", provider.ClientSecret},
          {"tokenUrl", provider.TokenURL},
          {"stampUrl", provider.StampURL}};
}

std::string configText(const signer::GlobalConfig& config) {
  json::Object certificate{{"caminho", config.CertificadoA1.Caminho}, {"senha", config.CertificadoA1.Senha}};
  json::Object services{{"wso2", providerObject(config.CarimboDeTempo.Wso2)},
                        {"plin", providerObject(config.CarimboDeTempo.Plin)}};
  json::Object record{{"guiHeadless", config.GuiHeadless},
                      {"certificadoA1", std::move(certificate)},
                      {"carimboDeTempo", std::move(services)}};
  std::string text;
  json::appendWireForm(text, json::MaybeObject(std::move(record)));
  return text;
}

// Every text is compared byte for byte. A field added to the provider belongs both here and in
// providerObject: left out of both, its loss in a round trip would go unnoticed.
bool sameProvider(const signer::TimestampProvider& a, const signer::TimestampProvider& b) {
  return a.ClientID == b.ClientID && a.ClientSecret == b.ClientSecret && a.TokenURL == b.TokenURL &&
         a.StampURL == b.StampURL;
}

bool sameConfig(const signer::GlobalConfig& a, const signer::GlobalConfig& b) {
  return a.GuiHeadless == b.GuiHeadless && a.CertificadoA1.Caminho == b.CertificadoA1.Caminho &&
         a.CertificadoA1.Senha == b.CertificadoA1.Senha &&
         sameProvider(a.CarimboDeTempo.Wso2, b.CarimboDeTempo.Wso2) &&
         sameProvider(a.CarimboDeTempo.Plin, b.CarimboDeTempo.Plin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<signer::GlobalConfig> config = signer::decodeGlobalConfig(text);
  // Input that does not decode ends here with nothing checked, so the properties below hold only
  // for accepted texts.
  if (!config) return 0;
  // This validates the original input rather than the rewritten text, which shows that the decoder
  // accepts nothing looser than JSON.
  fuzzing::check(json::DocumentCursor(text).validate().ok(), "a configuration decodes that is not valid JSON");
  // The pointers refer into `config`, which is const and outlives the loop, so no text is copied.
  for (const std::string* field :
       {&config->CertificadoA1.Caminho, &config->CertificadoA1.Senha, &config->CarimboDeTempo.Wso2.ClientID,
        &config->CarimboDeTempo.Wso2.ClientSecret, &config->CarimboDeTempo.Wso2.TokenURL,
        &config->CarimboDeTempo.Wso2.StampURL, &config->CarimboDeTempo.Plin.ClientID,
        &config->CarimboDeTempo.Plin.ClientSecret, &config->CarimboDeTempo.Plin.TokenURL,
        &config->CarimboDeTempo.Plin.StampURL}) {
    fuzzing::check(fuzzing::isValidUtf8(*field), "a decoded configuration text is not valid UTF-8");
  }

  const std::string rewritten = configText(*config);
  const std::optional<signer::GlobalConfig> again = signer::decodeGlobalConfig(rewritten);
  // The dereference of `again` below relies on fail not returning.
  if (!again) fuzzing::fail("a rewritten configuration does not decode", rewritten);
  // Records are compared, not texts, because the input may differ from the rewritten form in
  // spacing or member order and still mean the same.
  fuzzing::check(sameConfig(*again, *config), "a rewritten configuration decodes differently");
  return 0;
}
