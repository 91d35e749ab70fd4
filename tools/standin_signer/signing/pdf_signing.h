// PDF signatures by the stand-in signer: an incremental update, appended to
// the document, that adds a signature field and its signature dictionary
// (/Filter /Adobe.PPKLite, /SubFilter /adbe.pkcs7.detached), whose /Contents
// holds a detached CMS signature (cms_signing.h) over its /ByteRange.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/result.h"
#include "signing/breakage.h"
#include "signing/signing_identities.h"

namespace standin::signing {

struct PdfOptions {
  /// kContent, kRevision and kRange spoil the file; kKey, kAuthority and
  /// kExpired its CMS signature.
  Breakage breakage = Breakage::kNone;
  /// The CMS signingTime and the dictionary's /M.
  std::time_t signingTime = 0;
};

/// `document` (a PDF, which qpdf reads for its catalogue, first page, size
/// and last cross-reference section) with the signing update appended: the
/// new catalogue gets an /AcroForm whose /Fields add the signature field,
/// the first page gets its widget in /Annots. The ranges cover the whole
/// file but /Contents. Broken on request: kContent changes a byte of the
/// document after signing (of its header's version), kRevision appends a
/// later revision (a new /Info), kRange leaves out 16 bytes before
/// /Contents too. Fails when `document` is not a PDF qpdf reads.
common::Result<std::string> signPdf(std::string_view document, const SigningIdentities& identities,
                                    const PdfOptions& options);

}  // namespace standin::signing
