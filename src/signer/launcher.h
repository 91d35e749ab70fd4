// The signer launcher of background mode: starts the signer's jar with `java`
// from the signer project directory beside the harness's working directory,
// its output sent to the signer log file, and kills it at the end of the run.
//
// The harness never waits for the signer nor watches it; the only link kept is
// the SignerProcess record, which the run driver owns from the launch to the
// stop (and which a fatal error's cleanup uses to stop the signer too).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/files.h"
#include "platform/process.h"

namespace signer {

/// The signer project directory, the signer's working directory.
inline constexpr const char* kSignerProjectDir = "../tarvel-signer";
/// The jar, relative to the signer project directory.
inline constexpr const char* kSignerJar = "target/tarvel-signer.jar";

/// A signer started in background mode.
struct SignerProcess {
  platform::ProcessHandle process;  ///< What the stop kills.
  /// The signer log file, held open for as long as this record lives; null when
  /// it could not be created and the signer writes to the harness's streams.
  std::unique_ptr<platform::OutputFile> logFile;
  std::string logName;  ///< The signer log file's name.
};

/// The Java major version told by the output of "java -version": the text
/// between its first two double quotes, split at ".", its first field read as
/// a signed decimal integer ("1.x" reads the second field, "1" alone gives 1).
/// 8 when no version can be told. Values beyond int are clamped.
int parseJavaVersion(std::string_view output);

/// Runs "java -version" and parses its combined output (at most 64 KiB of it);
/// 8 when java cannot be run, ends with a failure status or is still running
/// after 10 seconds (it is then killed).
int javaVersion();

/// The run's fatal message when something already accepts TCP connections at
/// the signer's address `serverURL`: a signer we start could not listen
/// there, and the tests would run against the other program.
common::Status checkPortIsFree(const std::string& serverURL);

/// The signer's argument list: 8 items, 15 when `javaMajor` is above 8 (the
/// module options), and 2 more ("-test-config" and the path) when
/// `absoluteTestConfig` is not empty.
std::vector<std::string> launchArguments(const std::string& port, int javaMajor,
                                         const std::string& absoluteTestConfig);


/// Launches the signer: checks that the jar was built, probes the Java version,
/// prints the test-configuration line (when `testConfigPath` is given) and the
/// start line, creates the signer log file in the working directory, and starts
/// java without waiting. The error is the run's fatal message.
common::Result<SignerProcess> launchSigner(const std::string& port, const std::string& suffix,
                                           const std::string& testConfigPath);

/// launchSigner, ending the run as a fatal error when it fails.
SignerProcess startDivoverodProcess(const std::string& port, const std::string& suffix,
                                    const std::string& testConfigPath);

/// Stops a started signer: prints the stop line and kills the process at once
/// (on POSIX with every process of its group: what a wrapper `java` started),
/// without waiting; its outcome is ignored. Does nothing when `signer` is empty.
/// An interruption of the harness meanwhile waits, so the stop happens once.
void stopDivoverodProcess(const std::optional<SignerProcess>& signer);

/// The stop line, also printed when an interruption stops the signer.
inline constexpr const char* kStopLine = "Encerrando Divoverod Tarvel em background...";

}  // namespace signer
