/*
 * Verifies a CMS signature over the content it encloses or, when it is detached, over the document
 * the caller passes. It parses the signature, settles which bytes were signed, and leaves the
 * signers to verifySigners with a summary already holding the format and coverage. The content is
 * viewed in place, so the CMS handle and the caller's document must both last until that call
 * returns.
 */
#include <openssl/cms.h>

#include <string>

#include "signatures/cms_reading.h"
#include "signatures/signed_data.h"
#include "signatures/verify.h"

namespace signatures {

std::vector<SignatureSummary> verifyCms(std::string_view signature, std::optional<std::string_view> detachedContent,
                                        const TrustAnchors& anchors) {
  common::Result<Cms> cms = readCms(signature);
  if (!cms.ok()) return {failedSummary(Format::kCmsAttached, Check::kDecoding, cms.message())};

  SignatureSummary base;
  SignedContent content;
  if (CMS_is_detached(cms.value().get()) == 1) {
    base.format = Format::kCmsDetached;
    // Tested after parsing, so an unreadable signature is reported as a decoding failure instead.
    if (!detachedContent) {
      return {failedSummary(Format::kCmsDetached, Check::kContentMissing,
                            "a detached signature needs the document it signs: name it with \"signedContent\": "
                            "PATH (the request's base64 document) or \"signedContentFile\": FILE")};
    }
    content.pieces.push_back(*detachedContent);
    base.covers = "the detached content (" + std::to_string(detachedContent->size()) + " bytes)";
  } else {
    base.format = Format::kCmsAttached;
    ASN1_OCTET_STRING** encapsulated = CMS_get0_content(cms.value().get());
    // Stays an empty view when there is no octet string, and the content then counts as 0 bytes.
    std::string_view bytes;
    if (encapsulated != nullptr && *encapsulated != nullptr) {
      bytes = std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*encapsulated)),
                               static_cast<std::size_t>(ASN1_STRING_length(*encapsulated)));
    }
    content.pieces.push_back(bytes);
    base.covers = "the encapsulated content (" + std::to_string(bytes.size()) + " bytes)";
  }
  // Both branches added exactly one piece, so front() exists and the summary's digest covers the
  // whole content.
  content.summaryBytes = content.pieces.front().size();
  return verifySigners(cms.value().get(), content, base, anchors);
}

}  // namespace signatures
