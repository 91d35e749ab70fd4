// Checks that the signature libraries this build links work together: xmlsec1
// with its OpenSSL back end verifies an XML-DSig document and rejects it with
// one byte of its signed content changed, OpenSSL verifies a detached CMS
// signature and rejects it over other content, and qpdf opens an encrypted PDF
// with object streams and decodes its JPEG image. In the Windows build these
// are the static MinGW-w64 builds of scripts/windows-deps, where a compile flag
// that differs from the library's makes valid signatures fail.
//
//   signature_libs_check   run in a folder made by scripts/make-signature-fixtures
//
// Prints one line per check; exit status 0 when every check came out as it
// should, 1 otherwise.
#include <libxml/parser.h>
#include <libxml/xmlversion.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/version.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace {

using common::Error;
using common::Result;

/// The bytes of the file `name`, or why it could not be read.
Result<std::string> readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in.is_open()) return Error{"cannot open " + name};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Error{"cannot read " + name};
  return bytes;
}

/// A library object, freed by the library's own function.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

/// Whether the XML-DSig signature of `document` verifies with a key that only
/// a certificate chaining to the authority `caPem` can give; an Error when it
/// could not be checked at all.
Result<bool> verifyXml(const std::string& document, const std::string& caPem) {
  Owned<xmlSecKeysMngr, xmlSecKeysMngrDestroy> manager(xmlSecKeysMngrCreate());
  if (!manager || xmlSecOpenSSLAppDefaultKeysMngrInit(manager.get()) < 0) return Error{"no xmlsec key manager"};
  if (xmlSecOpenSSLAppKeysMngrCertLoadMemory(manager.get(), reinterpret_cast<const xmlSecByte*>(caPem.data()),
                                             static_cast<xmlSecSize>(caPem.size()), xmlSecKeyDataFormatPem,
                                             xmlSecKeyDataTypeTrusted) < 0) {
    return Error{"xmlsec did not take the authority's certificate"};
  }
  Owned<xmlDoc, xmlFreeDoc> doc(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), "document.xml", nullptr, XML_PARSE_NONET));
  if (!doc) return Error{"libxml2 did not parse the document"};
  xmlNodePtr signature = xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs);
  if (signature == nullptr) return Error{"the document holds no Signature element"};
  Owned<xmlSecDSigCtx, xmlSecDSigCtxDestroy> context(xmlSecDSigCtxCreate(manager.get()));
  if (!context) return Error{"no xmlsec signature context"};
  // The key must come from an X.509 certificate: a bare KeyValue would verify
  // against nothing the authority vouches for.
  xmlSecPtrListEmpty(&context->keyInfoReadCtx.enabledKeyData);
  if (xmlSecPtrListAdd(&context->keyInfoReadCtx.enabledKeyData,
                       const_cast<_xmlSecKeyDataKlass*>(xmlSecOpenSSLKeyDataX509Id)) < 0) {
    return Error{"xmlsec did not take the X.509 key data restriction"};
  }
  if (xmlSecDSigCtxVerify(context.get(), signature) < 0) return Error{"xmlsec could not process the signature"};
  return context->status == xmlSecDSigStatusSucceeded;
}

/// Whether the detached CMS signature `der` verifies over `content` with a
/// signer that chains to the authority `caPem`.
Result<bool> verifyDetachedCms(const std::string& der, const std::string& content, const std::string& caPem) {
  Owned<BIO, BIO_free_all> caBio(BIO_new_mem_buf(caPem.data(), static_cast<int>(caPem.size())));
  Owned<X509, X509_free> ca(PEM_read_bio_X509(caBio.get(), nullptr, nullptr, nullptr));
  Owned<X509_STORE, X509_STORE_free> store(X509_STORE_new());
  if (!ca || !store || X509_STORE_add_cert(store.get(), ca.get()) != 1) return Error{"no store of the authority"};
  Owned<BIO, BIO_free_all> derBio(BIO_new_mem_buf(der.data(), static_cast<int>(der.size())));
  Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(d2i_CMS_bio(derBio.get(), nullptr));
  if (!cms) return Error{"OpenSSL did not decode the CMS signature"};
  Owned<BIO, BIO_free_all> data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  const bool verified = CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY) == 1;
  ERR_clear_error();
  return verified;
}

/// Whether qpdf opens `pdf` (encrypted, with an empty user password) as one
/// page whose one image decodes to 64x64 RGB samples.
Result<bool> openPdf(const std::string& pdf) {
  try {
    QPDF document;
    document.processMemoryFile("document.pdf", pdf.data(), pdf.size());
    int revision = 0;
    int permissions = 0;
    if (!document.isEncrypted(revision, permissions) || revision != 6) return false;  // AES-256 is R 6
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    if (pages.size() != 1) return false;
    std::map<std::string, QPDFObjectHandle> images = pages[0].getImages();
    if (images.size() != 1) return false;
    QPDFObjectHandle image = images.begin()->second;
    if (!image.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode")) return false;
    std::shared_ptr<Buffer> samples = image.getStreamData(qpdf_dl_all);
    return samples->getSize() == 64 * 64 * 3;
  } catch (const std::exception& e) {
    return Error{std::string("qpdf: ") + e.what()};
  }
}

/// The signature libraries, initialised for the run and shut down after it.
class Libraries {
 public:
  Libraries() {
    xmlInitParser();
    ready_ = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecOpenSSLAppInit(nullptr) >= 0 &&
             xmlSecOpenSSLInit() >= 0;
  }
  ~Libraries() {
    xmlSecOpenSSLShutdown();
    xmlSecOpenSSLAppShutdown();
    xmlSecShutdown();
    xmlCleanupParser();
  }
  Libraries(const Libraries&) = delete;
  Libraries& operator=(const Libraries&) = delete;
  /// False when xmlsec or its OpenSSL back end did not initialise.
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

/// One check: what it shows, how to run it, and the verdict it must give.
struct Check {
  const char* what;
  std::function<Result<bool>()> run;
  bool expected;
};

}  // namespace

int main() {
  std::printf("xmlsec1 %s, libxml2 %s, qpdf %s, %s\n", XMLSEC_VERSION, LIBXML_DOTTED_VERSION,
              QPDF::QPDFVersion().c_str(), OpenSSL_version(OPENSSL_VERSION));
  Libraries libraries;
  if (!libraries.ready()) {
    std::printf("FAIL xmlsec with its OpenSSL back end did not initialise\n");
    return 1;
  }
  Result<std::string> ca = readFile("ca.pem");
  Result<std::string> signedXml = readFile("signed.xml");
  Result<std::string> tamperedXml = readFile("tampered.xml");
  Result<std::string> cms = readFile("content.p7s");
  Result<std::string> content = readFile("content.txt");
  Result<std::string> pdf = readFile("document.pdf");
  for (const Result<std::string>* file : {&ca, &signedXml, &tamperedXml, &cms, &content, &pdf}) {
    if (!file->ok()) {
      std::printf("FAIL %s (run in a folder of scripts/make-signature-fixtures)\n", file->message().c_str());
      return 1;
    }
  }
  std::string otherContent = content.value();
  otherContent[0] ^= 1;

  const Check checks[] = {
      {"the XML-DSig signature verifies", [&] { return verifyXml(signedXml.value(), ca.value()); }, true},
      {"the XML-DSig signature with one byte of the signed content changed is rejected",
       [&] { return verifyXml(tamperedXml.value(), ca.value()); }, false},
      {"the detached CMS signature verifies over its content",
       [&] { return verifyDetachedCms(cms.value(), content.value(), ca.value()); }, true},
      {"the detached CMS signature over its content with one byte changed is rejected",
       [&] { return verifyDetachedCms(cms.value(), otherContent, ca.value()); }, false},
      {"qpdf opens the encrypted PDF and decodes its JPEG image", [&] { return openPdf(pdf.value()); }, true},
  };
  int failures = 0;
  for (const Check& check : checks) {
    Result<bool> outcome = check.run();
    const bool passed = outcome.ok() && outcome.value() == check.expected;
    std::printf("%s %s%s%s\n", passed ? "ok  " : "FAIL", check.what, outcome.ok() ? "" : ": ",
                outcome.ok() ? "" : outcome.message().c_str());
    if (!passed) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
