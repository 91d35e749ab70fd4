/*
 * Starts the signer as a background java process and kills it at the end of the run. launchSigner
 * looks for the jar, asks java for its version, builds the arguments from the answer, opens the
 * log file and only then starts the process. The SignerProcess it returns carries the process
 * handle and the log file, and stopDivoverodProcess needs that record later. checkPortIsFree
 * belongs before the launch, because afterwards the signer itself may be what accepts the
 * connection.
 */
#include "signer/launcher.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

#include "config/run_files.h"
#include "connection/signer_connection.h"
#include "logging/fatal.h"
#include "logging/line_logger.h"
#include "platform/interrupts.h"

namespace signer {
namespace {

// Not above 8, so after a failed probe launchArguments leaves out the module options, which a Java
// 8 runtime refuses to start with.
constexpr int kUnknownJavaVersion = 8;
/// Bounds of the "java -version" probe.
constexpr std::chrono::seconds kJavaProbeLimit{10};
constexpr std::size_t kJavaProbeOutput = 64 * 1024;
/// How long the check for a program already on the signer's port may take.
constexpr std::chrono::seconds kPortCheckLimit{2};

/// Reads an optional sign and decimal digits, nothing else, within int64.
std::optional<std::int64_t> readInteger(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return std::nullopt;
  // Checked here because from_chars would stop at the first other character and still report
  // success; this also refuses a second sign, as in +-5.
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes the digits with a minus sign in front, and reports
  // values outside int64.
  const std::string text = (negative ? "-" : "") + std::string(field);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps an oversized version from changing its value in the cast: 3000000000 becomes 2147483647,
// which still counts as above 8.
int clampToInt(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

int parseJavaVersion(std::string_view output) {
  const std::size_t open = output.find('"');
  if (open == std::string_view::npos) return kUnknownJavaVersion;
  const std::size_t close = output.find('"', open + 1);
  if (close == std::string_view::npos) return kUnknownJavaVersion;
  const std::string_view version = output.substr(open + 1, close - open - 1);

  const std::size_t dot = version.find('.');
  // Without a dot, substr gets npos and takes the whole text, so a bare 9 reads as 9.
  const std::optional<std::int64_t> first = readInteger(version.substr(0, dot));
  if (!first) return kUnknownJavaVersion;
  if (*first == 1 && dot != std::string_view::npos) {
    // "1.8.0_202" and the like: the major version is the second field.
    const std::string_view rest = version.substr(dot + 1);
    // For 1.8.0_202 the rest is 8.0_202, cut at its own dot to 8. An unreadable second field falls
    // back to 1, which launchArguments treats like 8.
    const std::optional<std::int64_t> second = readInteger(rest.substr(0, rest.find('.')));
    return second ? clampToInt(*second) : 1;
  }
  return clampToInt(*first);
}

int javaVersion() {
  // java prints its version on standard error, so the parse needs the capture to hold that stream
  // as well.
  const platform::CapturedRun run =
      platform::runAndCapture("java", {"-version"}, kJavaProbeLimit, kJavaProbeOutput);
  if (!run.succeeded) return kUnknownJavaVersion;
  return parseJavaVersion(run.output);
}

std::vector<std::string> launchArguments(const std::string& port, int javaMajor,
                                         const std::string& absoluteTestConfig) {
  std::vector<std::string> args = {
      "-Dfile.encoding=UTF-8",
      "-Duser.timezone=GMT-3",
      "-Xms256m",
      "-Xmx2048m",
      "-Dws=" + port,
  };
  if (javaMajor > 8) {
    // The signer reaches into PKCS#11 and Swing internals that Java 9 and
    // later keep closed unless these options open them.
    args.insert(args.end(), {
                                "--add-modules=jdk.crypto.cryptoki",
                                "--add-exports=jdk.crypto.cryptoki/sun.security.pkcs11.wrapper=ALL-UNNAMED",
                                "--add-exports=jdk.crypto.cryptoki/sun.security.pkcs11=ALL-UNNAMED",
                                "--add-opens=java.base/java.lang=ALL-UNNAMED",
                                "--add-opens=java.base/java.util=ALL-UNNAMED",
                                "--add-opens=java.desktop/javax.swing=ALL-UNNAMED",
                                "--add-opens=java.base/sun.security.x509=ALL-UNNAMED",
                            });
  }
  // java hands everything after the jar's name to the signer, so options for the virtual machine
  // must be added before this point.
  args.insert(args.end(), {"-jar", kSignerJar, "-bg"});
  if (!absoluteTestConfig.empty()) args.insert(args.end(), {"-test-config", absoluteTestConfig});
  return args;
}

common::Result<SignerProcess> launchSigner(const std::string& port, const std::string& suffix,
                                           const std::string& testConfigPath) {
  // Only a jar known to be missing stops the launch; if the check itself
  // fails, java will tell.
  const common::Status jar = platform::checkExists(std::string(kSignerProjectDir) + "/" + kSignerJar);
  if (jar.kind() == common::ErrorKind::kNotFound) {
    return common::Error{std::string("Jar file not found at ") + kSignerJar +
                         ". Please build the project first."};
  }

  const int javaMajor = javaVersion();
  std::string absoluteTestConfig;
  if (!testConfigPath.empty()) {
    // The signer runs in kSignerProjectDir, where a relative path would lead elsewhere. A path
    // that cannot be made absolute is left out and the launch goes on.
    common::Result<std::string> absolute = platform::absolutePath(testConfigPath);
    if (absolute.ok()) {
      absoluteTestConfig = std::move(absolute).value();
      logging::printLine("Usando configurações de teste via flag: " + absoluteTestConfig);
    }
  }

  platform::LaunchRequest request;
  request.program = "java";
  request.args = launchArguments(port, javaMajor, absoluteTestConfig);
  // kSignerJar in the arguments is relative to this directory, which is why the check above had to
  // put the directory in front of it.
  request.workingDirectory = kSignerProjectDir;

  SignerProcess signer;
  signer.logName = config::signerLogFileName(suffix);
  // Without its log file the signer writes to our own streams; no message.
  common::Result<std::unique_ptr<platform::OutputFile>> logFile =
      platform::OutputFile::create(signer.logName, config::kSignerLogFileMode);
  if (logFile.ok()) {
    signer.logFile = std::move(logFile).value();
    // The handle belongs to the file kept in the record, so that file must still be open when
    // startProcess uses it.
    request.outputHandle = signer.logFile->handle();
  }

  logging::printLine("Iniciando Divoverod Tarvel em background...");
  common::Result<platform::ProcessHandle> started = platform::startProcess(request);
  if (!started.ok()) return common::Error{"Failed to start Divoverod: " + started.message()};
  signer.process = started.value();
  platform::stopOnInterrupt(&signer.process, kStopLine);
  return signer;
}

SignerProcess startDivoverodProcess(const std::string& port, const std::string& suffix,
                                    const std::string& testConfigPath) {
  common::Result<SignerProcess> launched = launchSigner(port, suffix, testConfigPath);
  // The next line takes the value unchecked and so relies on fatal not returning.
  if (!launched.ok()) logging::fatal(launched.message());
  return std::move(launched).value();
}

common::Status checkPortIsFree(const std::string& serverURL) {
  if (!connection::acceptsTcpConnections(serverURL, kPortCheckLimit)) return common::Status::Ok();
  common::Result<connection::Address> address = connection::parseAddress(serverURL);
  return common::Error{"Port " + (address.ok() ? address.value().port : serverURL) +
                       " is already in use; stop the program that holds it or choose another port with -ws"};
}

void stopDivoverodProcess(const std::optional<SignerProcess>& signer) {
  if (!signer) return;
  platform::InterruptsHeldBack held;
  // Withdrawn before the kill, because the id of a dead process may pass to another one, which a
  // later interruption would then hit. The hold above keeps an interruption from coming between
  // these steps.
  platform::stopOnInterrupt(nullptr, nullptr);
  logging::printLine(kStopLine);
  platform::killProcess(signer->process);
}

}  // namespace signer
