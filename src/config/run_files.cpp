/*
 * Builds a run's file names and extensions by plain string tests, where a value that matches no
 * listed case falls to the last return: an unknown command gives ".p7s", an unknown request type
 * ".pdf".
 */
#include "config/run_files.h"

namespace config {

LogFileNames logFileNames(const std::string& suffix) {
  if (suffix.empty()) return {"synthetic.log", "detailed.log"};
  return {"synthetic-" + suffix + ".log", "detailed-" + suffix + ".log"};
}

std::string signerLogFileName(const std::string& suffix) {
  return suffix.empty() ? "divoverod-bg.log" : "divoverod-bg-" + suffix + ".log";
}

std::string getSignedFileExtension(const std::string& command) {
  if (command == "signxml" || command == "signxmldsig") return ".xml";
  return ".p7s";
}

std::string signatureExtension(const std::string& reqType) {
  if (reqType == "xml") return ".xml";
  if (reqType == "text") return ".txt";
  return ".pdf";
}

}  // namespace config
