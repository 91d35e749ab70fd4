// CMS signatures by the stand-in signer: SHA-256, with the signed attributes
// a CAdES signature has (contentType, messageDigest, signingTime,
// signingCertificateV2), the signer's certificate included.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/result.h"
#include "signing/breakage.h"
#include "signing/signing_identities.h"

namespace standin::signing {

struct CmsOptions {
  /// The content is left out of the signature (CMS_DETACHED).
  bool detached = false;
  /// kContent, kKey, kAuthority and kExpired apply; others sign normally.
  Breakage breakage = Breakage::kNone;
  /// The signingTime attribute.
  std::time_t signingTime = 0;
};

/// The DER of a CMS signed data over `content` (taken as bytes, CMS_BINARY)
/// by identities.signer, or as `options.breakage` spoils it: kContent
/// changes a byte of the content after signing (a detached signature is made
/// over the changed bytes instead); kKey signs with another key than that of
/// the certificate it names and carries; kAuthority and kExpired sign as
/// the other authority's and the expired signer.
common::Result<std::string> signCms(std::string_view content, const SigningIdentities& identities,
                                    const CmsOptions& options);

/// The signer for `breakage`: the expired one, the other authority's, or the test CA's.
const Identity& signerFor(const SigningIdentities& identities, Breakage breakage);

/// `bytes` with one byte changed (its first one), or one byte when it is empty.
std::string alteredCopy(std::string_view bytes);

}  // namespace standin::signing
