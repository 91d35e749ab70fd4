#include "standin_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "child_process.h"

namespace soak {
namespace {

constexpr std::chrono::seconds kCertificatesLimit{60};
constexpr std::chrono::seconds kListenLimit{10};
constexpr std::chrono::milliseconds kPoll{20};

/// The port in the port file, or 0 while it is not there.
int readPort(const std::filesystem::path& file) {
  std::ifstream in(file);
  int port = 0;
  // A file that is missing, still empty or without a leading number fails the extraction and gives
  // 0, which start() takes as "not yet".
  return in >> port ? port : 0;
}

/// What a helper wrote to its error output, on one line, for a failure message.
std::string errorText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text, line;
  while (std::getline(in, line)) text += (text.empty() ? "" : " | ") + line;
  return text.empty() ? "" : ": " + text;
}

}  // namespace

common::Result<std::unique_ptr<StandinProcess>> StandinProcess::start(
    const Programs& programs, const std::filesystem::path& directory,
    const std::vector<std::string>& extraArgs) {
  const std::filesystem::path certs = directory / "certs";
  ChildCommand makeCerts;
  makeCerts.program = programs.makeTestCerts;
  makeCerts.args = {certs.string()};
  makeCerts.errorFile = (directory / "make-test-certs.err").string();
  if (common::Status made = runChild(makeCerts, kCertificatesLimit); !made.ok()) {
    return common::Error{"making the test certificates: " + made.message() +
                         errorText(directory / "make-test-certs.err")};
  }

  const std::filesystem::path portFile = directory / "standin.port";
  const std::filesystem::path errors = directory / "standin.err";
  ChildCommand command;
  command.program = programs.standin;
  command.args = {"--cert",      (certs / "server.pem").string(),
               "--key",       (certs / "server.key").string(),
               "--port",      "0",
               "--port-file", portFile.string()};
  command.args.insert(command.args.end(), extraArgs.begin(), extraArgs.end());
  command.errorFile = errors.string();
  common::Result<pid_t> pid = startChild(command);
  if (!pid.ok()) return pid.error();
  // The object takes the pid before the wait, so an error return below kills the child through the
  // destructor.
  std::unique_ptr<StandinProcess> standin(
      new StandinProcess(pid.value(), 0, (certs / "ca.pem").string()));
  const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
  while ((standin->port_ = readPort(portFile)) == 0) {
    if (!standin->running() || std::chrono::steady_clock::now() > deadline || interrupted) {
      return common::Error{"the stand-in signer did not start" + errorText(errors)};
    }
    std::this_thread::sleep_for(kPoll);
  }
  return standin;
}

StandinProcess::~StandinProcess() {
  if (pid_ > 0) killChild(pid_);
}

std::string StandinProcess::url() const {
  return "wss://127.0.0.1:" + std::to_string(port_) + "/signer/";
}

bool StandinProcess::running() {
  int status = 0;
  // With WNOHANG, waitpid gives 0 only while the child runs. Forgetting the pid after that keeps
  // the destructor from killing another process that has been given the same number.
  if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) != 0) pid_ = -1;
  return pid_ > 0;
}

}  // namespace soak
