/*
 * Stops a run whose named files would overwrite one another, before its logs are created.
 * checkRunPaths lists the files to be emptied, holds each requested report against that list, the
 * run's inputs and the other report, then holds the catalogue against the same list. The first
 * clash ends the run through logging::fatal.
 */
#include "driver/run_paths.h"

#include <string>
#include <utility>
#include <vector>

#include "logging/fatal.h"
#include "platform/file_identity.h"
#include "platform/files.h"

namespace driver {
namespace {

/// A file of the run, by what it is.
struct NamedFile {
  std::string path;
  // Completes the messages after "it is the" or "is the".
  const char* what;
};

/// The files the run empties when it starts: its logs.
std::vector<NamedFile> emptiedFiles(const config::RunSettings& settings, const config::LogFileNames& logNames) {
  std::vector<NamedFile> files = {{logNames.synthetic, "synthetic log"}, {logNames.detailed, "detailed log"}};
  // Without a signer of its own, the run does not empty that log, so it is not checked.
  if (settings.startSigner) files.push_back({config::signerLogFileName(settings.logSuffix), "signer's log"});
  return files;
}

void checkReport(const std::string& report, const std::string& other, const config::RunSettings& settings,
                 const std::vector<NamedFile>& emptied) {
  auto refuse = [&](const std::string& why) { logging::fatal("Cannot write the report " + report + ": " + why); };
  if (platform::isDirectory(report)) refuse("it is a directory");
  if (common::Status can = platform::checkCanReplace(report); !can.ok()) refuse(can.message());
  if (platform::sameFile(report, settings.catalogueFile)) refuse("it is the test catalogue");
  for (const NamedFile& file : emptied) {
    if (platform::sameFile(report, file.path)) refuse(std::string("it is the ") + file.what);
  }
  // An empty path means that no such file was given, so there is nothing to compare.
  if (!settings.testConfigFile.empty() && platform::sameFile(report, settings.testConfigFile)) {
    refuse("it is the global test configuration");
  }
  if (!other.empty() && platform::sameFile(report, other)) refuse("-junit and -html name the same file");
}

}  // namespace

void checkRunPaths(const config::RunSettings& settings, const config::LogFileNames& logNames) {
  const std::vector<NamedFile> emptied = emptiedFiles(settings, logNames);
  if (!settings.junitFile.empty()) checkReport(settings.junitFile, settings.htmlFile, settings, emptied);
  if (!settings.htmlFile.empty()) checkReport(settings.htmlFile, settings.junitFile, settings, emptied);
  // Checked even when no report is asked for: the logs are created before the catalogue is loaded,
  // which would then be read empty.
  for (const NamedFile& file : emptied) {
    if (platform::sameFile(settings.catalogueFile, file.path)) {
      logging::fatal("Error reading test messages file: " + settings.catalogueFile + " is the " + file.what +
                     ", which this run empties");
    }
  }
}

}  // namespace driver
