// One test, from its request to its verdict.
#pragma once

#include "config/settings.h"
#include "connection/signer_connection.h"
#include "logging/line_logger.h"
#include "requests/exchange_input.h"
#include "requests/judged_test.h"

namespace requests {

/// The top-level response keys that change on every signature; removed before
/// a response is logged, saved or compared.
inline constexpr const char* kVolatileKeys[] = {"notAfterDateCertificate", "SignatureValue"};

/// Runs one test on the signer connection `ws`: reads the request, discards
/// whatever the signer sent that no request asked for, logs the request,
/// sends it in the request wire form (reopening a connection an earlier test
/// lost) and reads one JSON response within settings.testTimeout, alone in
/// its message but for blanks. An answer, cancelled or not, is checked
/// against the test's `expect` (requests/expectations.h) before anything
/// changes it but the removal of the volatile keys; one that is not cancelled has its signed output files
/// saved and goes through the golden-file step of the run's mode: in both golden modes the values at the test's and
/// settings.ignorePaths' paths are replaced by "(ignored)" first, and update
/// mode warns on the error output of a recorded error response for a test not
/// expected to fail. Then every further message the signer sent for this
/// request (all that arrives before the pong of the connection's barrier) is
/// discarded and counted, and requests::judge decides the verdict. Every step
/// is written to `detailedLogger` (golden-file write failures to the error
/// output); the verdict is returned, not written. With settings.keepEvidence
/// a failed verdict comes with its evidence (evidence.h). Messages that hold
/// only blanks are dropped without a line wherever they come. Never ends the run:
/// memory exhausted by one response fails that test only.
JudgedTest ProcessAndSend(connection::MessageChannel& ws, const ExchangeInput& test,
                       const config::RunSettings& settings, logging::LineLogger& detailedLogger);

}  // namespace requests
