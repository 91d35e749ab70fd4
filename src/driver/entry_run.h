// Running one catalogue entry.
#pragma once

#include "config/settings.h"
#include "connection/signer_connection.h"
#include "driver/catalogue.h"
#include "logging/line_logger.h"
#include "requests/verdict.h"

namespace driver {

/// Settles the entry's output directory (its `outputDir`, created with every
/// missing parent, failures ignored; else the run's signed-files directory)
/// and runs the test through ProcessAndSend. Returns the test's verdict.
requests::Verdict runEntry(connection::MessageChannel& ws, const TestMessage& message,
                           const config::RunSettings& settings, logging::LineLogger& detailedLogger);

}  // namespace driver
