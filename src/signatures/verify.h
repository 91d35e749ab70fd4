// Signature verification: each signed output is verified by what it is, and
// gives one summary per signature it holds (summary.h).
//
// Every function reads the caller's bytes in place, once: nothing is copied
// per byte range or per signature, and nothing is kept afterwards. None
// fails as such: an output that cannot be decoded, or is not a signature of
// the kind asked, gives one summary whose check kDecoding failed.
//
// A signature verifies when its signature value verifies with the key of
// its signer's certificate, what it signed has not changed, it covers the
// whole document, and the certificate chains to `anchors`, is valid now and
// may sign (signer_certificate.h).
//
// Threads: the functions may run on several threads at once. The first XML
// verification sets up libxml2 and xmlsec for the process (xml_library.h).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "signatures/summary.h"
#include "signatures/trust_anchors.h"

namespace signatures {

/// Verifies the CMS (PKCS #7) signature in `signature` (DER, PEM, or base64
/// text of DER: a .p7s list signature, a "text" signature), attached or
/// detached. A detached signature is verified over `detachedContent` (its
/// bytes taken as they are, CMS_BINARY); without it, the summary's check
/// kContentMissing fails with a reason that says how to name the content.
/// One summary per signer (almost always one).
std::vector<SignatureSummary> verifyCms(std::string_view signature, std::optional<std::string_view> detachedContent,
                                        const TrustAnchors& anchors);

/// Verifies every signature of the PDF file `file`: each signature field of
/// its interactive form (/AcroForm /Fields, kids included) whose value is a
/// signature dictionary, in the order of their places in the file. Each
/// needs: a /SubFilter adbe.pkcs7.detached or ETSI.CAdES.detached; a
/// /ByteRange of two ranges, from byte 0, whose gap is exactly the
/// /Contents hex string (its < > included); a detached CMS in /Contents
/// that verifies over the ranges; and ranges that reach the end of the file
/// (bytes after them are a later revision: "changed after signing"), unless
/// a later signature's do. The content digest is that of the revision
/// before the signature's (the bytes up to the "%%EOF" line before its
/// dictionary), the document that was signed; a signature in the file's
/// first revision has its signed bytes digested instead.
std::vector<SignatureSummary> verifyPdf(std::string_view file, const TrustAnchors& anchors);

/// Verifies every XML-DSig Signature element of `document`: its
/// SignatureValue and the digest of each reference (xmlsec), a reference
/// that covers the whole document (URI="" with the enveloped-signature
/// transform, then at most canonicalisation), and a key taken only from an
/// X.509 certificate of its KeyInfo (a bare KeyValue or a key name is
/// refused). Documents that declare entities are refused. The content digest
/// is that of the document without its Signature elements, canonicalised
/// (C14N 1.0, without comments).
std::vector<SignatureSummary> verifyXmlDsig(std::string_view document, const TrustAnchors& anchors);

}  // namespace signatures
