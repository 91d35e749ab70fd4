// Running one catalogue entry.
#pragma once

#include <string_view>

#include "config/settings.h"
#include "connection/signer_connection.h"
#include "driver/catalogue.h"
#include "logging/line_logger.h"
#include "requests/correlation.h"
#include "requests/judged_test.h"
#include "signatures/trust_anchors.h"

namespace driver {

/// The directory of the entry's signed output files: its `outputDir`,
/// created with every missing parent (failures ignored: they show when the
/// files cannot be saved); else the run's signed-files directory. The one
/// place that settles it.
std::string_view entryOutputDir(const TestMessage& message, const config::RunSettings& settings);

/// What the run settled about one entry beside the entry itself.
struct EntryContext {
  bool filesRewrittenLater = false;                     ///< A later test of the run writes the same files.
  requests::CorrelationBook* correlations = nullptr;    ///< With -correlate: the run's keys.
  /// The authorities signers chain to, when some test verifies (signing_anchors.h); else null.
  const signatures::TrustAnchors* signingAnchors = nullptr;
};

/// Runs the test through ProcessAndSend in the entry's output directory,
/// verifying its signed outputs against context.signingAnchors when it
/// verifies (verifiesSignatures).
/// Returns the judged test.
requests::JudgedTest runEntry(connection::MessageChannel& ws, const TestMessage& message, const EntryContext& context,
                              const config::RunSettings& settings, logging::LineLogger& detailedLogger);

}  // namespace driver
