/*
 * Verifies the signatures in a PDF and gives one summary for each signature dictionary, or a
 * single failed summary when there is nothing to verify. For each field, verifyField checks the
 * byte ranges, decodes the CMS and passes the signed pieces to verifySigners, collecting failures
 * in the summary on the way. Whether bytes added after a signature are acceptable depends on the
 * other signatures, so checkLaterRevisions runs once they have all been through verifyField. The
 * summaries come out in the order of the signatures' places in the file.
 */
#include <openssl/cms.h>

#include <algorithm>
#include <string>

#include "signatures/cms_reading.h"
#include "signatures/pdf_byte_ranges.h"
#include "signatures/pdf_signature_fields.h"
#include "signatures/signed_data.h"
#include "signatures/verify.h"

namespace signatures {
namespace {

/// One signature of the file with what its ranges gave.
struct PdfSignature {
  SignatureSummary summary;
  std::size_t gapStart = 0;
  std::size_t signedEnd = 0;
  // Stays false when verifyField stops before it has usable ranges; the two offsets are then still
  // 0 and mean nothing.
  bool rangesUsable = false;
};

bool knownSubFilter(const std::string& subFilter) {
  return subFilter == "adbe.pkcs7.detached" || subFilter == "ETSI.CAdES.detached";
}

// Gives, for example, "the byte ranges 0 400 600 400 of 1000 bytes".
std::string rangesText(const std::vector<std::int64_t>& byteRange, std::size_t fileSize) {
  std::string text = "the byte ranges";
  for (std::int64_t n : byteRange) text += " " + std::to_string(n);
  return text + " of " + std::to_string(fileSize) + " bytes";
}

/// Verifies the signature of `field` in `file`, all but whether its ranges
/// reach the end of the file, which depends on the other signatures.
PdfSignature verifyField(std::string_view file, const PdfSignatureField& field, const TrustAnchors& anchors) {
  PdfSignature signature;
  SignatureSummary& summary = signature.summary;
  summary.format = Format::kPdf;
  const std::string named = field.name.empty() ? "a signature" : "the signature " + field.name;
  // Noted without returning, so that the summary can still name the signer and the content;
  // noteFailure settles which failure is shown in the end.
  if (!knownSubFilter(field.subFilter)) {
    noteFailure(summary, Check::kDecoding,
                named + " has the /SubFilter " + (field.subFilter.empty() ? "(none)" : field.subFilter) +
                    ", not adbe.pkcs7.detached or ETSI.CAdES.detached");
  }
  if (!field.byteRangeIsIntegers) {
    noteFailure(summary, Check::kCoverage, named + " has no /ByteRange of integers");
    return signature;
  }
  const ByteRanges ranges = readByteRanges(file, field.byteRange, field.contents);
  // Set before the ranges are judged, so a summary that fails on coverage still shows the numbers.
  // checkLaterRevisions replaces this text for some of the others.
  summary.covers = rangesText(field.byteRange, file.size());
  if (ranges.unusable) {
    noteFailure(summary, Check::kCoverage, *ranges.unusable);
    return signature;
  }
  signature.rangesUsable = true;
  signature.gapStart = ranges.gapStart;
  signature.signedEnd = ranges.signedEnd;
  // Verification goes on, because the ranges still define which bytes to digest.
  if (ranges.notContents) noteFailure(summary, Check::kCoverage, *ranges.notContents);

  // The CMS is decoded from the string that qpdf read, not from the gap in the file; the
  // comparison behind `notContents` is what ties the two together.
  common::Result<Cms> cms = readCmsDer(field.contents);
  if (!cms.ok()) {
    noteFailure(summary, Check::kDecoding, "the /Contents of " + named + " is " + cms.message());
    return signature;
  }
  if (CMS_is_detached(cms.value().get()) != 1) {
    noteFailure(summary, Check::kDecoding, "the CMS of " + named + " holds its content: it must be detached");
  }
  SignedContent content;
  content.pieces = ranges.pieces;
  const std::size_t before = revisionStart(file, ranges.gapStart);
  // For a signature in a later revision this is the size of the file before that revision. In a
  // first revision it is the total of the signed bytes: 800 for ranges of 400 and 400.
  content.summaryBytes = before > 0 ? before : ranges.pieces[0].size() + ranges.pieces[1].size();
  // `summary` goes in as the base, so failures noted above carry over into each signer's summary.
  std::vector<SignatureSummary> signers = verifySigners(cms.value().get(), content, summary, anchors);
  // verifySigners gives at least one summary, even for a CMS without signers, so front() is valid.
  summary = std::move(signers.front());
  if (signers.size() > 1) {
    noteFailure(summary, Check::kDecoding,
                "the CMS of " + named + " has " + std::to_string(signers.size()) + " signers, not one");
  }
  return signature;
}

/// Notes, for each signature whose ranges stop before the end of the file,
/// that the file changed after signing, unless a later signature's ranges
/// reach the end; says what each covers.
void checkLaterRevisions(std::vector<PdfSignature>& signatures, std::size_t fileSize) {
  // This looks at all signatures, the one being judged included. The loop below handles a
  // signature that itself reaches the end first, so in the second branch the one found is another
  // signature.
  const bool laterSignatureReachesEnd = std::any_of(signatures.begin(), signatures.end(), [&](const PdfSignature& s) {
    return s.rangesUsable && s.signedEnd == fileSize;
  });
  for (PdfSignature& signature : signatures) {
    // A coverage failure keeps the text with the raw numbers, since a statement about how far the
    // signature reaches would contradict it.
    if (!signature.rangesUsable || signature.summary.failedCheck == Check::kCoverage) continue;
    if (signature.signedEnd == fileSize) {
      signature.summary.covers = "the whole file";
    } else if (laterSignatureReachesEnd) {
      signature.summary.covers = "the file up to byte " + std::to_string(signature.signedEnd) + " of " +
                                 std::to_string(fileSize) + "; a later signature covers the rest";
    } else {
      // readByteRanges keeps `signedEnd` within the file, so the difference cannot wrap: ranges
      // ending at 1000 in a file of 1500 bytes leave 500.
      noteFailure(signature.summary, Check::kContent,
                  "the file changed after signing: " + std::to_string(fileSize - signature.signedEnd) +
                      " bytes follow the signed ranges (a later revision)");
    }
  }
}

}  // namespace

std::vector<SignatureSummary> verifyPdf(std::string_view file, const TrustAnchors& anchors) {
  // substr shortens its result for a file under five bytes, so an empty file fails here like any
  // other non-PDF.
  if (file.substr(0, 5) != "%PDF-") {
    return {failedSummary(Format::kPdf, Check::kDecoding, "not a PDF: the file does not start with %PDF-")};
  }
  common::Result<std::vector<PdfSignatureField>> fields = findSignatureFields(file);
  if (!fields.ok()) return {failedSummary(Format::kPdf, Check::kDecoding, "not a readable PDF: " + fields.message())};
  if (fields.value().empty()) {
    return {failedSummary(Format::kPdf, Check::kDecoding, "the PDF has no signature field with a signature")};
  }
  std::vector<PdfSignature> signatures;
  for (const PdfSignatureField& field : fields.value()) signatures.push_back(verifyField(file, field, anchors));
  // Puts the signatures in file order, which the field walk does not give. Those without usable
  // ranges have offset 0 and come first; stability keeps equal offsets in the order found.
  std::stable_sort(signatures.begin(), signatures.end(),
                   [](const PdfSignature& a, const PdfSignature& b) { return a.gapStart < b.gapStart; });
  checkLaterRevisions(signatures, file.size());
  std::vector<SignatureSummary> summaries;
  for (PdfSignature& signature : signatures) summaries.push_back(std::move(signature.summary));
  return summaries;
}

}  // namespace signatures
