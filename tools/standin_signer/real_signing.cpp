#include "real_signing.h"

#include <ctime>
#include <memory>
#include <optional>

#include "text/base64.h"
#include "signing/breakage.h"
#include "signing/cms_signing.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"
#include "signing/signing_identities.h"
#include "signing/xml_signing.h"

namespace standin {
namespace {

using signing::Breakage;

/// Set once, before the connections are served; only read afterwards.
std::unique_ptr<const signing::SigningIdentities>& identities() {
  static std::unique_ptr<const signing::SigningIdentities> loaded;
  return loaded;
}

const json::Value* member(const json::Object& object, const std::string& key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &found->second;
}

/// The breakage the request's "standin" object asks for.
common::Result<Breakage> requestedBreakage(const json::Object& request) {
  const json::Value* script = member(request, "standin");
  if (script == nullptr || !script->isObject()) return Breakage::kNone;
  const json::Value* kind = member(script->asObject(), "break");
  if (kind == nullptr || !kind->isString()) return Breakage::kNone;
  std::optional<Breakage> breakage = signing::breakageNamed(kind->asString());
  if (!breakage) return common::Error{"unknown standin break: " + kind->asString()};
  return *breakage;
}

/// The bytes of the request's base64 "document", when it has one.
std::optional<std::string> requestDocument(const json::Object& request) {
  const json::Value* document = member(request, "document");
  if (document == nullptr || !document->isString()) return std::nullopt;
  common::Result<std::string> bytes = text::decodeBase64(document->asString());
  if (!bytes.ok()) return std::nullopt;
  return std::move(bytes).value();
}

bool startsAsXml(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text[first] == '<';
}

}  // namespace

common::Status signForRealWith(const std::string& dir) {
  common::Result<signing::SigningIdentities> loaded = signing::loadSigningIdentities(dir);
  if (!loaded.ok()) return loaded.error();
  identities() = std::make_unique<const signing::SigningIdentities>(std::move(loaded).value());
  return common::Status::Ok();
}

bool signsForReal() { return identities() != nullptr; }

common::Result<RealSignature> realSignature(const json::Object& request, const std::string& type,
                                            const std::string& fields, const std::string& defaultXml) {
  common::Result<Breakage> breakage = requestedBreakage(request);
  if (!breakage.ok()) return breakage.error();
  const std::optional<std::string> document = requestDocument(request);
  const std::time_t now = std::time(nullptr);
  common::Result<std::string> signedBytes = common::Error{""};
  if (type == "pdf") {
    const bool isPdf = document && document->compare(0, 5, "%PDF-") == 0;
    signedBytes = signing::signPdf(isPdf ? *document : signing::onePagePdf("request: " + fields), *identities(),
                                   {breakage.value(), now});
  } else if (type == "xml") {
    const bool isXml = document && startsAsXml(*document);
    signedBytes = signing::signXml(isXml ? *document : defaultXml, *identities(), breakage.value());
  } else {
    const json::Value* detached = member(request, "detached");
    signing::CmsOptions options;
    options.detached = detached != nullptr && detached->isBool() && detached->asBool();
    options.breakage = breakage.value();
    options.signingTime = now;
    signedBytes = signing::signCms(document ? *document : fields, *identities(), options);
  }
  if (!signedBytes.ok()) return common::Error{"cannot sign: " + signedBytes.message()};
  return RealSignature{std::move(signedBytes).value(), breakage.value() == Breakage::kBase64};
}

common::Result<std::vector<std::string>> realXmlSignatures(const json::Object& request,
                                                           const std::vector<std::string>& defaultDocuments) {
  common::Result<Breakage> breakage = requestedBreakage(request);
  if (!breakage.ok()) return breakage.error();
  std::vector<std::string> documents;
  const json::Value* given = member(request, "documents");
  if (given != nullptr && given->isArray()) {
    for (const json::Value& document : given->asArray()) {
      if (!document.isString()) continue;
      if (startsAsXml(document.asString())) {
        documents.push_back(document.asString());
      } else if (common::Result<std::string> decoded = text::decodeBase64(document.asString()); decoded.ok()) {
        documents.push_back(std::move(decoded).value());
      }
    }
  }
  if (documents.empty()) documents = defaultDocuments;
  std::vector<std::string> signatures;
  for (const std::string& document : documents) {
    common::Result<std::string> signedDocument = signing::signXml(document, *identities(), breakage.value());
    if (!signedDocument.ok()) return common::Error{"cannot sign: " + signedDocument.message()};
    signatures.push_back(std::move(signedDocument).value());
  }
  return signatures;
}

}  // namespace standin
