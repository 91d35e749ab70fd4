// What the verification of one signature found, as a plain value: the
// harness logs it, judges by it and records it in golden files.
//
// A summary holds nothing that changes from one signing to the next: neither
// the signature's bytes nor its signing time. Two signatures of the same
// document, by the same key and algorithms, made a second apart, give equal
// summaries; a signature of another document gives another content digest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace signatures {

/// The kind of signature a summary describes.
enum class Format {
  kCmsAttached,  ///< CMS (PKCS #7) signed data that holds the content it signs.
  kCmsDetached,  ///< CMS (PKCS #7) signed data over content kept apart from it.
  kPdf,          ///< A signature dictionary of a PDF file.
  kXmlDsig,      ///< An XML-DSig Signature element.
};

/// The check that failed, in the order they are made; kNone when the
/// signature verified.
enum class Check {
  kNone,
  kDecoding,        ///< The output is not a signature of the kind asked, or cannot be read as one.
  kContentMissing,  ///< A detached signature was given no content to check it against.
  kCoverage,        ///< The signature covers only part of the document.
  kSignatureValue,  ///< The signature value does not verify with the signer's key.
  kContent,         ///< What was signed changed after signing.
  kCertificate,     ///< The signer's certificate is missing or does not chain to a trusted authority.
  kValidity,        ///< The signer's certificate (or one above it) is not valid now.
  kKeyUsage,        ///< The signer's certificate may not sign documents.
};

/// One signature: what it is, whether it verified, who signed, how, and what.
struct SignatureSummary {
  Format format = Format::kCmsAttached;
  Check failedCheck = Check::kNone;
  /// Why `failedCheck` failed, in a few words; empty when the signature verified.
  std::string reason;
  /// The signer's certificate's subject and issuer in the one-line form of
  /// RFC 2253; empty when no certificate was found.
  std::string signerSubject;
  std::string signerIssuer;
  /// "sha256"; "" when unknown.
  std::string digestAlgorithm;
  /// "sha256WithRSAEncryption", "rsaEncryption", "ecdsa-with-SHA256"; "" when unknown.
  std::string signatureAlgorithm;
  /// The kinds of the signed attributes ("contentType", "messageDigest",
  /// "signingTime", "signingCertificateV2"), sorted; CMS and PDF only.
  std::vector<std::string> signedAttributes;
  /// What the signature covers: "the whole file", "the whole document
  /// (enveloped, URI=\"\")", "the encapsulated content (N bytes)", ...
  std::string covers;
  /// SHA-256 (lower-case hex) of what was signed without the signature: a
  /// PDF's revision before the signature's, an XML document without its
  /// Signature elements (C14N), a CMS signature's content. "" when unknown.
  std::string contentSha256;

  bool verified() const { return failedCheck == Check::kNone; }
  bool operator==(const SignatureSummary&) const = default;
};

/// "CMS attached", "CMS detached", "PDF", "XML-DSig".
std::string_view formatName(Format format);

/// The check's name as texts show it: "decoding", "content missing",
/// "coverage", "signature value", "content", "certificate", "validity",
/// "key usage"; "" for kNone.
std::string_view checkName(Check check);

/// Records that `check` failed because of `reason`, unless a check listed
/// before it in Check failed already: the summary reports the first one in
/// that order, whichever order the checks ran in.
void noteFailure(SignatureSummary& summary, Check check, std::string reason);

/// A summary for an output that failed `check` before anything else was
/// known about it.
SignatureSummary failedSummary(Format format, Check check, std::string reason);

}  // namespace signatures
