// Running one catalogue entry.
#pragma once

#include <string_view>

#include "config/settings.h"
#include "connection/signer_connection.h"
#include "driver/catalogue.h"
#include "logging/line_logger.h"
#include "requests/judged_test.h"

namespace driver {

/// The directory of the entry's signed output files: its `outputDir`,
/// created with every missing parent (failures ignored: they show when the
/// files cannot be saved); else the run's signed-files directory. The one
/// place that settles it.
std::string_view entryOutputDir(const TestMessage& message, const config::RunSettings& settings);

/// Runs the test through ProcessAndSend in the entry's output directory;
/// `filesRewrittenLater`: a later test of the run writes the same files.
/// Returns the judged test.
requests::JudgedTest runEntry(connection::MessageChannel& ws, const TestMessage& message, bool filesRewrittenLater,
                              const config::RunSettings& settings, logging::LineLogger& detailedLogger);

}  // namespace driver
