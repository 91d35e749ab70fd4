#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "signatures/openssl_handles.h"
#include "signatures/signer_certificate.h"
#include "signatures/verify.h"
#include "signatures/xml_algorithms.h"
#include "signatures/xml_content_digest.h"
#include "signatures/xml_handles.h"
#include "signatures/xml_coverage.h"
#include "signatures/xml_library.h"
#include "signatures/xml_nodes.h"

namespace signatures {
namespace {


/// Stops the parse at an entity declaration: entities are not accepted.
void refuseEntity(void* context, const xmlChar* /*name*/, int /*type*/, const xmlChar* /*publicId*/,
                  const xmlChar* /*systemId*/, xmlChar* /*content*/) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  parser->_private = parser;  // marks the refusal
  xmlStopParser(parser);
}

common::Result<XmlDocument> parse(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return common::Error{"the document is too large to read"};
  XmlParser parser(xmlNewParserCtxt());
  if (!parser || parser->sax == nullptr) return common::Error{"out of memory"};
  parser->sax->entityDecl = refuseEntity;
  XmlDocument document(xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
  if (parser->_private != nullptr) return common::Error{"the document declares entities, which are not accepted"};
  if (!document || !parser->wellFormed) {
    const xmlError& error = parser->lastError;
    std::string message = error.message != nullptr ? error.message : "unreadable";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return common::Error{"not well-formed XML: " + message + " (line " + std::to_string(error.line) + ")"};
  }
  return document;
}

/// Every ds:Signature element of the document, in document order (those
/// inside a Signature are its own business).
std::vector<xmlNode*> signatureElements(xmlNode* root) {
  std::vector<xmlNode*> found;
  xmlNode* node = root;
  while (node != nullptr) {
    if (isDsigElement(node, "Signature")) {
      found.push_back(node);
    } else if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != root && node->next == nullptr) node = node->parent;
    if (node == root) break;
    node = node->next;
  }
  return found;
}

/// Whether the KeyInfo of `signature` holds an X.509 certificate.
bool carriesCertificate(const xmlNode* signature) {
  for (const xmlNode* info : dsigChildren(signature, "KeyInfo")) {
    for (const xmlNode* data : dsigChildren(info, "X509Data")) {
      if (firstDsigChild(data, "X509Certificate") != nullptr) return true;
    }
  }
  return false;
}

/// Allows the references of `context` only the enveloped-signature
/// transform, canonicalisation and SHA digests. False when that fails.
bool allowReferenceTransforms(xmlSecDSigCtx* context) {
  const xmlSecTransformId allowed[] = {
      xmlSecTransformEnvelopedId,  xmlSecTransformInclC14NId,   xmlSecTransformInclC14NWithCommentsId,
      xmlSecTransformInclC14N11Id, xmlSecTransformInclC14N11WithCommentsId,
      xmlSecTransformExclC14NId,   xmlSecTransformExclC14NWithCommentsId,
      xmlSecTransformSha1Id,       xmlSecTransformSha224Id,     xmlSecTransformSha256Id,
      xmlSecTransformSha384Id,     xmlSecTransformSha512Id,
  };
  for (xmlSecTransformId id : allowed) {
    if (xmlSecDSigCtxEnableReferenceTransform(context, id) < 0) return false;
  }
  return true;
}

/// The check that failed when xmlsec found the signature invalid.
void noteInvalid(xmlSecDSigCtx& context, SignatureSummary& summary) {
  const xmlSecSize references = xmlSecPtrListGetSize(&context.signedInfoReferences);
  for (xmlSecSize i = 0; i < references; ++i) {
    auto* reference = static_cast<xmlSecDSigReferenceCtx*>(xmlSecPtrListGetItem(&context.signedInfoReferences, i));
    if (reference != nullptr && reference->status != xmlSecDSigStatusSucceeded) {
      const std::string uri = reference->uri != nullptr ? reinterpret_cast<const char*>(reference->uri) : "";
      noteFailure(summary, Check::kContent,
                  "the document changed after signing: the digest of the reference URI=\"" + uri +
                      "\" is not the one signed");
      return;
    }
  }
  noteFailure(summary, Check::kSignatureValue,
              "the signature value does not verify with the key of the signer's certificate");
}

/// Checks that the key xmlsec verified with is that of an X.509 certificate
/// of the signature, and the certificate itself.
void checkKeyCertificate(xmlSecKey* key, const TrustAnchors& anchors, SignatureSummary& summary) {
  xmlSecKeyData* data = key != nullptr ? xmlSecKeyGetData(key, xmlSecKeyDataX509Id) : nullptr;
  X509* certificate = data != nullptr ? xmlSecOpenSSLKeyDataX509GetKeyCert(data) : nullptr;
  if (certificate == nullptr) {
    noteFailure(summary, Check::kCertificate, "the signature's key is not that of an X.509 certificate it carries");
    return;
  }
  describeSigner(certificate, summary);
  EVP_PKEY* verifiedWith = xmlSecOpenSSLEvpKeyDataGetEvp(xmlSecKeyGetValue(key));
  if (verifiedWith == nullptr || EVP_PKEY_eq(verifiedWith, X509_get0_pubkey(certificate)) != 1) {
    noteFailure(summary, Check::kCertificate, "the signature's key is not that of its certificate");
    return;
  }
  BorrowedCertificates carried(sk_X509_new_null());
  const xmlSecSize count = xmlSecOpenSSLKeyDataX509GetCertsSize(data);
  for (xmlSecSize i = 0; carried && i < count; ++i) sk_X509_push(carried.get(), xmlSecOpenSSLKeyDataX509GetCert(data, i));
  const CheckOutcome checked = checkSignerCertificate(certificate, carried.get(), anchors);
  if (checked.check != Check::kNone) noteFailure(summary, checked.check, checked.reason);
}

/// Keys managers made once and lent out: each verification borrows one for
/// itself and gives it back. A keys manager holds no key and no trusted
/// certificate here (the certificate is checked against the anchors, not by
/// xmlsec); making one loads OpenSSL's default certificate file into its
/// store (tens of milliseconds), so they are reused rather than made per
/// signature, and one is never used by two threads at once. They live until
/// the process ends: none is destroyed when a thread ends (on Windows a
/// keys manager destroyed by a thread's exit crashed inside xmlsec).
class KeysManagerLoan {
 public:
  KeysManagerLoan() {
    {
      std::lock_guard<std::mutex> lock(mutex());
      if (!idle().empty()) {
        keys_ = idle().back();
        idle().pop_back();
        return;
      }
    }
    keys_ = xmlSecKeysMngrCreate();
    if (keys_ != nullptr && xmlSecCryptoAppDefaultKeysMngrInit(keys_) < 0) {
      xmlSecKeysMngrDestroy(keys_);
      keys_ = nullptr;
    }
  }
  ~KeysManagerLoan() {
    if (keys_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex());
    idle().push_back(keys_);
  }
  KeysManagerLoan(const KeysManagerLoan&) = delete;
  KeysManagerLoan& operator=(const KeysManagerLoan&) = delete;

  /// Null when none could be made.
  xmlSecKeysMngr* get() const { return keys_; }

 private:
  // Never destroyed, so that no keys manager outlives the libraries' use.
  static std::mutex& mutex() {
    static auto* shared = new std::mutex;
    return *shared;
  }
  static std::vector<xmlSecKeysMngr*>& idle() {
    static auto* shared = new std::vector<xmlSecKeysMngr*>;
    return *shared;
  }

  xmlSecKeysMngr* keys_ = nullptr;
};

/// Verifies the signature value and references of `signature` with xmlsec,
/// a key only from an X.509 certificate, and that certificate.
void verifyElement(xmlNode* signature, const TrustAnchors& anchors, SignatureSummary& summary) {
  const KeysManagerLoan loan;
  xmlSecKeysMngr* keys = loan.get();
  if (keys == nullptr) {
    noteFailure(summary, Check::kDecoding, "xmlsec cannot make a keys manager");
    return;
  }
  XmlSecSignatureContext context(xmlSecDSigCtxCreate(keys));
  if (!context || !allowReferenceTransforms(context.get()) ||
      xmlSecPtrListAdd(&context->keyInfoReadCtx.enabledKeyData,
                       const_cast<void*>(static_cast<const void*>(xmlSecKeyDataX509Id))) < 0) {
    noteFailure(summary, Check::kDecoding, "xmlsec cannot make a signature context");
    return;
  }
  // The certificate is verified below, against the anchors, not xmlsec's store.
  context->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
  context->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
  context->flags |= XMLSEC_DSIG_FLAGS_IGNORE_MANIFESTS;

  clearXmlSecError();
  const int processed = xmlSecDSigCtxVerify(context.get(), signature);
  if (processed < 0) {
    if (context->signKey == nullptr && !carriesCertificate(signature)) {
      noteFailure(summary, Check::kCertificate,
                  "the signature carries no X.509 certificate for its key (a bare KeyValue or a key name is "
                  "not accepted)");
    } else {
      noteFailure(summary, Check::kDecoding, "xmlsec cannot verify the signature: " + lastXmlSecError());
    }
    if (context->signKey == nullptr) return;
  } else if (context->status != xmlSecDSigStatusSucceeded) {
    noteInvalid(*context, summary);
  }
  checkKeyCertificate(context->signKey, anchors, summary);
}

}  // namespace

std::vector<SignatureSummary> verifyXmlDsig(std::string_view document, const TrustAnchors& anchors) {
  if (common::Status ready = setUpXmlLibraries(); !ready.ok()) {
    return {failedSummary(Format::kXmlDsig, Check::kDecoding, ready.message())};
  }
  quietXmlErrors();
  common::Result<XmlDocument> parsed = parse(document);
  if (!parsed.ok()) return {failedSummary(Format::kXmlDsig, Check::kDecoding, parsed.message())};
  xmlDoc* doc = parsed.value().get();
  xmlNode* root = xmlDocGetRootElement(doc);
  const std::vector<xmlNode*> signatures = root != nullptr ? signatureElements(root) : std::vector<xmlNode*>{};
  if (signatures.empty()) {
    return {failedSummary(Format::kXmlDsig, Check::kDecoding, "the document has no XML-DSig Signature element")};
  }
  // References name elements by their Id (or ID, id) attributes.
  static const xmlChar* const kIdAttributes[] = {BAD_CAST "Id", BAD_CAST "ID", BAD_CAST "id", nullptr};
  xmlSecAddIDs(doc, root, const_cast<const xmlChar**>(kIdAttributes));

  std::vector<SignatureSummary> summaries;
  for (xmlNode* signature : signatures) {
    SignatureSummary summary;
    summary.format = Format::kXmlDsig;
    const XmlCoverage coverage = readCoverage(signature);
    summary.covers = coverage.covers;
    summary.digestAlgorithm = digestName(coverage.digestMethod);
    summary.signatureAlgorithm = signatureMethodName(coverage.signatureMethod);
    if (coverage.partial) {
      // Not computed at all: its transforms may be ones that are not run.
      noteFailure(summary, Check::kCoverage, *coverage.partial);
    } else {
      verifyElement(signature, anchors, summary);
    }
    summaries.push_back(std::move(summary));
  }
  common::Result<std::string> digest = digestWithoutSignatures(doc, signatures);
  for (SignatureSummary& summary : summaries) {
    if (digest.ok()) {
      summary.contentSha256 = digest.value();
    } else {
      noteFailure(summary, Check::kDecoding, digest.message());
    }
  }
  return summaries;
}

}  // namespace signatures
