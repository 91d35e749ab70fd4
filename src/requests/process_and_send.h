// One test, from its request to its verdict.
#pragma once

#include <string>
#include <string_view>

#include "connection/signer_connection.h"
#include "logging/line_logger.h"

namespace requests {

/// The top-level response keys that change on every signature; removed before
/// a response is logged, saved or compared.
inline constexpr const char* kVolatileKeys[] = {"notAfterDateCertificate", "SignatureValue"};

/// Runs one test on the signer connection `ws`: reads `content` as the
/// request, logs it, sends it in the request wire form, reads one JSON
/// response within TestTimeout seconds and judges it (cancelled, golden-file
/// verdict in update or golden test mode, else the default verdict), saving
/// the signed output files it carries into `outputDir`. A connection lost by
/// an earlier test is reopened first. Returns true when the test passed.
/// Every outcome is reported through the two loggers (and, for golden-file
/// write failures, the error output); nothing here ends the run.
bool ProcessAndSend(connection::MessageChannel& ws, std::string_view content,
                    logging::LineLogger& syntheticLogger, logging::LineLogger& detailedLogger,
                    const std::string& messageID, const std::string& fileName,
                    const std::string& outputDir, bool update, bool testGolden,
                    bool expectedToFail, const std::string& description);

}  // namespace requests
