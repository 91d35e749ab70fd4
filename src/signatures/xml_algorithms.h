// The XML-DSig algorithm identifiers (URIs) that verification tells apart,
// and the names summaries give them, the same as for CMS signatures.
#pragma once

#include <string>
#include <string_view>

namespace signatures {

inline constexpr std::string_view kEnvelopedSignature = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

/// Whether `uri` is one of the canonicalisation methods (C14N 1.0, C14N
/// 1.1 and exclusive C14N, with or without comments): transforms that keep
/// every node of what they are given.
bool isCanonicalisation(std::string_view uri);

/// "sha256" for "http://www.w3.org/2001/04/xmlenc#sha256" and the other
/// SHA digests; `uri` itself for others.
std::string digestName(std::string_view uri);

/// "sha256WithRSAEncryption", "ecdsa-with-SHA256", "dsaWithSHA1", ... (as
/// OpenSSL names them) for the XML-DSig signature methods; `uri` itself for
/// others.
std::string signatureMethodName(std::string_view uri);

}  // namespace signatures
