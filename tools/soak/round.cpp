#include "round.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace soak {
namespace {

/// How long a round may take: a fixed allowance plus a little per test, many
/// times what a healthy run needs even on a busy machine, so that a run that
/// hangs fails the "run ends" check instead of stalling the soak.
constexpr std::chrono::seconds kFixedLimit{120};
constexpr std::chrono::milliseconds kLimitPerTest{10};

std::chrono::seconds timeLimit(std::uint64_t tests) {
  return kFixedLimit + std::chrono::duration_cast<std::chrono::seconds>(
                           kLimitPerTest * static_cast<std::int64_t>(tests));
}

common::Status writeCatalogue(const RunPlan& plan, const std::filesystem::path& file,
                              RoundFigures& figures) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "[\n";
  Mix mix(plan.seed, plan.extras);
  for (std::uint64_t i = 0; i < plan.tests; ++i) {
    SoakTest test = mix.next();
    figures.counts.add(test);
    figures.failing.push_back(!test.passes);
    out << test.entry << (i + 1 < plan.tests ? ",\n" : "\n");
  }
  out << "]\n";
  out.close();
  if (!out) return common::Error{"cannot write " + file.string()};
  std::error_code ec;
  figures.catalogueBytes = std::filesystem::file_size(file, ec);
  return common::Status::Ok();
}

/// Counts the lines of the synthetic log while testar writes it, reading
/// only what was added since the last count.
class SyntheticLines {
 public:
  explicit SyntheticLines(std::string path) : path_(std::move(path)) {}
  ~SyntheticLines() {
    if (fd_ >= 0) close(fd_);
  }
  SyntheticLines(const SyntheticLines&) = delete;
  SyntheticLines& operator=(const SyntheticLines&) = delete;

  std::uint64_t count() {
    if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return 0;
    ssize_t n;
    while ((n = read(fd_, buffer_, sizeof buffer_)) > 0) lines_ += std::count(buffer_, buffer_ + n, '\n');
    return lines_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t lines_ = 0;
  char buffer_[64 * 1024];
};

}  // namespace

common::Result<RoundFigures> runRound(const Programs& programs, StandinProcess& standin,
                                      const RunPlan& plan, const std::filesystem::path& directory,
                                      Findings& findings) {
  RoundFigures figures;
  figures.tests = plan.tests;
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) return common::Error{"cannot make " + directory.string() + ": " + ec.message()};
  if (common::Status written = writeCatalogue(plan, directory / "catalogue.json", figures);
      !written.ok()) {
    return written.error();
  }

  // Nothing large is held here while testar runs: the child starts as a copy
  // of this process, and its peak RSS counts that copy too.
  ChildCommand command;
  command.program = programs.testar;
  command.args = {"-t", "catalogue.json", "-ws", std::to_string(standin.port())};
  command.directory = directory.string();
  command.environment = {"SSL_CERT_FILE=" + standin.caFile()};
  command.outputFile = (directory / "console.out").string();
  command.errorFile = (directory / "errors.out").string();
  common::Result<pid_t> pid = startChild(command);
  if (!pid.ok()) return pid.error();
  const std::chrono::seconds limit = timeLimit(plan.tests);
  SyntheticLines verdicts((directory / "synthetic.log").string());
  figures.run = watchChild(pid.value(), limit, [&verdicts] { return verdicts.count(); });
  if (interrupted) return common::Error{"interrupted"};

  if (!standin.running()) findings.fail(kStandinRuns, "the stand-in signer exited during the run");
  if (!figures.run.ended) {
    findings.fail(kRunEnds, "testar did not finish within " + std::to_string(limit.count()) +
                                " s and was killed; its logs were not checked");
    return figures;
  }
  if (!figures.run.exited) {
    findings.fail(kRunEnds,
                  "testar was killed by signal " + std::to_string(figures.run.exitStatus));
  }
  std::ifstream synthetic(directory / "synthetic.log", std::ios::binary);
  std::ifstream detailed(directory / "detailed.log", std::ios::binary);
  std::ifstream console(directory / "console.out", std::ios::binary);
  std::ifstream errors(directory / "errors.out", std::ios::binary);
  RunRecord record{synthetic, detailed, console, errors, figures.run.exitStatus, standin.port()};
  checkRun(plan, record, findings);
  return figures;
}

}  // namespace soak
