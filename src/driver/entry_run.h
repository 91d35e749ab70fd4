// Running one catalogue entry.
#pragma once

#include "connection/signer_connection.h"
#include "driver/catalogue.h"
#include "logging/line_logger.h"

namespace driver {

/// Settles the entry's output directory (its `outputDir`, created with every
/// missing parent, failures ignored; else SignedFilesDir) and runs the test
/// through ProcessAndSend. Returns the test's verdict: true when it passed.
bool runEntry(connection::MessageChannel& ws, const TestMessage& message,
              logging::LineLogger& syntheticLogger, logging::LineLogger& detailedLogger,
              bool update, bool testGolden);

}  // namespace driver
