// XML-DSig signatures by the stand-in signer (xmlsec's signing API): an
// enveloped signature over the whole document (URI="", the
// enveloped-signature and C14N transforms, SHA-256), its X509Data holding
// the signer's certificate, as the last child of the root element.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "signing/breakage.h"
#include "signing/signing_identities.h"

namespace standin::signing {

/// `document` (XML text) signed by identities.signer (RSA or ECDSA with
/// SHA-256, as its key is), or as `breakage` spoils it: kContent adds an
/// attribute to the root element after signing; kKey signs with another
/// key than that of the certificate in X509Data; kAuthority and kExpired
/// sign as the other authority's and the expired signer; kPartial gives an
/// element of the document the Id "signed-part" (a new child of the root
/// when it has none) and signs only that (URI="#signed-part"). Fails when
/// `document` is not XML.
common::Result<std::string> signXml(std::string_view document, const SigningIdentities& identities,
                                    Breakage breakage);

}  // namespace standin::signing
