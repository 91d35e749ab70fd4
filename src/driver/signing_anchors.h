// The certificate authorities that a run's signers must chain to, loaded
// once, when some test verifies its signatures.
#pragma once

#include <optional>
#include <vector>

#include "common/result.h"
#include "config/settings.h"
#include "driver/catalogue.h"
#include "signatures/trust_anchors.h"

namespace driver {

/// Whether `message` verifies its signed outputs: its "verify" when it has
/// one, else -verify.
bool verifiesSignatures(const TestMessage& message, const config::RunSettings& settings);

/// The authorities of -signing-ca (settings.signingCaFile), or else the
/// platform's trust store as the connection reads it, when one of `messages`
/// verifies; nothing when none does. The error is the whole fatal message:
/// "Error reading signing authorities: ...".
common::Result<std::optional<signatures::TrustAnchors>> loadSigningAnchors(const std::vector<TestMessage>& messages,
                                                                           const config::RunSettings& settings);

}  // namespace driver
