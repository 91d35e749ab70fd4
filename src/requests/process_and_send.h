// One test, from its request to its verdict.
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "connection/signer_connection.h"
#include "logging/line_logger.h"
#include "requests/verdict.h"

namespace requests {

/// The top-level response keys that change on every signature; removed before
/// a response is logged, saved or compared.
inline constexpr const char* kVolatileKeys[] = {"notAfterDateCertificate", "SignatureValue"};

/// One test as the exchange takes it: a catalogue entry, its output directory settled.
struct TestInput {
  std::string_view content;      ///< The raw JSON text of its messageContent ("" when it has none).
  std::string_view messageID;    ///< Its id.
  std::string_view fileName;     ///< Name of its signed output file(s), possibly empty.
  std::string_view outputDir;    ///< Directory of its signed output files.
  bool expectedToFail = false;   ///< The signer should report an error.
  std::string_view description;  ///< Shown when it is expected to fail.
};

/// Runs one test on the signer connection `ws`: reads the request, discards
/// whatever the signer sent that no request asked for, logs the request,
/// sends it in the request wire form (reopening a connection an earlier test
/// lost), reads one JSON response within settings.testTimeout and judges it:
/// cancelled, a golden-file verdict in update or golden test mode, else the
/// default verdict; the signed output files it carries are saved first. Every
/// step is written to `detailedLogger` (golden-file write failures to the
/// error output); the verdict is returned, not written. With
/// settings.keepEvidence a failed verdict carries its evidence (evidence.h).
/// Never ends the run:
/// memory exhausted by one response fails that test only.
Verdict ProcessAndSend(connection::MessageChannel& ws, const TestInput& test,
                       const config::RunSettings& settings, logging::LineLogger& detailedLogger);

}  // namespace requests
