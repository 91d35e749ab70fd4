// Every file and directory a run writes, by name and permission bits: the one
// place that says what a run leaves behind. All paths are relative to the
// working directory unless the options make them absolute.
//
//   synthetic.log / synthetic-S.log     verdict lines, also on the console     kLogFileMode
//   detailed.log / detailed-S.log       every request, response and error      kLogFileMode
//   divoverod-bg.log / divoverod-bg-S.log  the signer's output, -bg only       kSignerLogFileMode
//   arquivos-assinados/ (or outputDir)  signed output files                    kDirectoryMode
//     ID.pdf, ID.xml, ID.txt            a response's `signature`               kSignedFileMode
//     ID-N.p7s, ID-N.xml                its `listOfSignatures`                 kSignedFileMode
//     fileName                          the entry's name, when it has one      kSignedFileMode
//   golden_files/ (named in golden/file_names.h)
//                                       created in update mode, and in golden  kDirectoryMode
//                                       test mode for a first ID.golden.received
//     ID.golden                         a response in the golden form          kGoldenFileMode
//     ID.golden.received                the response that differed from it, or kGoldenFileMode
//                                       had none (-accept makes it ID.golden)
//   the -junit file                     JUnit XML report of the run            kReportFileMode
//   the -html file                      the run as one HTML page               kReportFileMode
//
// Log files, signed files and golden files are created or emptied, never
// appended to; golden files and the reports are replaced atomically.
#pragma once

#include <string>

namespace config {

/// Permission bits, before the process's file-creation mask.
inline constexpr unsigned kDirectoryMode = 0755;
inline constexpr unsigned kLogFileMode = 0666;
inline constexpr unsigned kSignerLogFileMode = 0666;
inline constexpr unsigned kSignedFileMode = 0644;
inline constexpr unsigned kGoldenFileMode = 0666;
inline constexpr unsigned kReportFileMode = 0666;

/// The names of the run's two log files.
struct LogFileNames {
  std::string synthetic;  ///< "synthetic.log" or "synthetic-<suffix>.log".
  std::string detailed;   ///< "detailed.log" or "detailed-<suffix>.log".
};

/// The log file names for the -suffix value, used unchanged.
LogFileNames logFileNames(const std::string& suffix);

/// "divoverod-bg.log", or "divoverod-bg-<suffix>.log" for a non-empty suffix.
std::string signerLogFileName(const std::string& suffix);

/// List extension: ".xml" for "signxml" and "signxmldsig", ".p7s" otherwise.
std::string getSignedFileExtension(const std::string& command);

/// Extension of the single signature, from the request's type: ".xml" for
/// "xml", ".txt" for "text", ".pdf" otherwise.
std::string signatureExtension(const std::string& reqType);

}  // namespace config
