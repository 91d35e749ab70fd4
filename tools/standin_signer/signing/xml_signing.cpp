#include "signing/xml_signing.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/evp.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <climits>
#include <memory>

#include "signatures/xml_handles.h"
#include "signatures/xml_library.h"
#include "signing/cms_signing.h"

namespace standin::signing {
namespace {

using signatures::XmlDocument;
using signatures::XmlSecKey;
using signatures::XmlSecSignatureContext;

const xmlChar* text(const char* value) { return reinterpret_cast<const xmlChar*>(value); }

const xmlSecByte* bytes(const std::string& value) { return reinterpret_cast<const xmlSecByte*>(value.data()); }

/// Gives an element of the document the Id "signed-part": the root's first
/// element child, or a new child "part". False when that fails.
bool markPart(xmlDoc* document, xmlNode* root) {
  xmlNode* part = root->children;
  while (part != nullptr && part->type != XML_ELEMENT_NODE) part = part->next;
  if (part == nullptr) part = xmlNewChild(root, nullptr, text("part"), nullptr);
  xmlAttr* id = part != nullptr ? xmlSetProp(part, text("Id"), text("signed-part")) : nullptr;
  return id != nullptr && xmlAddID(nullptr, document, text("signed-part"), id) != nullptr;
}

common::Error failure(const std::string& what) {
  const std::string detail = signatures::lastXmlSecError();
  return common::Error{what + (detail.empty() ? "" : ": " + detail)};
}

}  // namespace

common::Result<std::string> signXml(std::string_view document, const SigningIdentities& identities,
                                    Breakage breakage) {
  if (common::Status ready = signatures::setUpXmlLibraries(); !ready.ok()) return ready.error();
  signatures::quietXmlErrors();
  signatures::clearXmlSecError();
  if (document.size() > INT_MAX) return common::Error{"the document is too large"};
  XmlDocument doc(xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr) return common::Error{"the document is not XML"};

  const Identity& identity = signerFor(identities, breakage);
  const Identity& keyHolder = breakage == Breakage::kKey ? identities.otherSigner : identity;
  const bool partial = breakage == Breakage::kPartial;
  if (partial && !markPart(doc.get(), root)) return common::Error{"cannot mark a part of the document"};

  const xmlSecTransformId method = EVP_PKEY_get_base_id(keyHolder.key.get()) == EVP_PKEY_EC
                                       ? xmlSecTransformEcdsaSha256Id
                                       : xmlSecTransformRsaSha256Id;
  xmlNode* signature = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, method, nullptr);
  if (signature == nullptr || xmlAddChild(root, signature) == nullptr) return failure("making the signature");
  xmlNode* reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr,
                                                       text(partial ? "#signed-part" : ""), nullptr);
  if (reference == nullptr || (!partial && xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId) == nullptr) ||
      xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId) == nullptr) {
    return failure("making the reference");
  }
  xmlNode* keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
  xmlNode* x509 = keyInfo != nullptr ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  if (x509 == nullptr || xmlSecTmplX509DataAddCertificate(x509) == nullptr) return failure("making the KeyInfo");

  XmlSecKey key(xmlSecCryptoAppKeyLoadMemory(bytes(keyHolder.keyPem), keyHolder.keyPem.size(), xmlSecKeyDataFormatPem,
                                       nullptr, nullptr, nullptr));
  if (!key || xmlSecCryptoAppKeyCertLoadMemory(key.get(), bytes(identity.certificatePem),
                                               identity.certificatePem.size(), xmlSecKeyDataFormatPem) < 0) {
    return failure("loading the signing key");
  }
  XmlSecSignatureContext context(xmlSecDSigCtxCreate(nullptr));
  if (!context) return failure("making the signature context");
  context->signKey = key.release();  // the context owns it from here
  if (xmlSecDSigCtxSign(context.get(), signature) < 0) return failure("signing");
  if (breakage == Breakage::kContent && xmlSetProp(root, text("changed"), text("after signing")) == nullptr) {
    return common::Error{"cannot change the document"};
  }
  xmlChar* dumped = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc.get(), &dumped, &size);
  if (dumped == nullptr) return common::Error{"cannot write the signed document"};
  std::string signedDocument(reinterpret_cast<const char*>(dumped), static_cast<std::size_t>(size));
  xmlFree(dumped);
  return signedDocument;
}

}  // namespace standin::signing
