// A signature summary as one line of text, for the detailed log.
#pragma once

#include <string>

#include "signatures/summary.h"

namespace signatures {

/// One line, without a line break:
///   PDF signature: verified; signer CN=...; issuer CN=...; sha256,
///   sha256WithRSAEncryption; signed attributes contentType, messageDigest;
///   covers the whole file; content sha256 0f3a...
/// or, for a failed check, "PDF signature: failed (content): REASON; signer ...".
/// Parts that are unknown (empty) are left out.
std::string summaryLine(const SignatureSummary& summary);

}  // namespace signatures
