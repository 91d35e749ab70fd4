// Background mode with a java that is a wrapper: a script that starts the
// real program as its child instead of becoming it. Stopping the wrapper
// alone left the signer holding its port, and the next run met "Port ... is
// already in use". However the run ends (its normal end, a fatal error,
// SIGTERM, SIGKILL, Ctrl-C at a terminal), nothing of the signer's process
// group is left and nothing listens on the port.
//
// POSIX process groups: the Windows build keeps its signer's tree in a job
// object, which these tests do not reach under Wine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/background_fixture.h"
#include "support/testar_command.h"

namespace {

namespace fs = std::filesystem;
using e2e::BackgroundModeTest;
using e2e::kStopLine;
using testing::Contains;
using testing::IsEmpty;

/// True while something accepts TCP connections on 127.0.0.1:`port`.
bool listensOn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

/// The live processes (zombies left out) of process group `group`.
std::vector<long> groupMembers(long group) {
  std::vector<long> members;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    if (::getpgid(static_cast<pid_t>(pid)) == group && e2e::isAlive(pid)) members.push_back(pid);
  }
  return members;
}

/// Waits up to five seconds for `done` (a kill is not instant); true once it holds.
template <typename Condition>
bool soon(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

/// How a run ends: by itself (`signal` 0), or by `signal` sent once the
/// signer listens (to testar's whole process group with `toGroup`, as a
/// terminal sends Ctrl-C to the foreground group).
struct EndCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
  bool toGroup;
  int exitStatus;
};

class WrappedSignerTest : public BackgroundModeTest, public testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    BackgroundModeTest::SetUp();
    if (testsupport::testarUnderWine()) GTEST_SKIP() << "POSIX process groups; Windows uses a job object";
    // The fake java moves out of the search path; in its place, a wrapper
    // that runs it as a child (the command after it keeps it from being
    // exec'ed) and records its own id, the id of the signer's group.
    const fs::path real = root_.path() / "libexec" / "java";
    fs::create_directories(real.parent_path());
    fs::rename(root_.path() / "bin" / "java", real);
    const fs::path wrapper = root_.path() / "bin" / "java";
    testsupport::writeTextFile(wrapper, "#!/bin/sh\n"
                                        "[ \"$1\" = -version ] || echo $$ >> '" + (records_ / "wrapper-pids").string() +
                                            "'\n"
                                            "'" + real.string() + "' \"$@\"\n"
                                            "exit $?\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    testsupport::writeTextFile(
        harness_ / "cat.json",
        R"([{"id":"SLOW","messageContent":{"command":"sign","type":"text","standin":{"delayMs":10000}}},)" +
            e2e::scriptedEntry("BG-1", "{}") + "]");
  }

  void TearDown() override {
    // A wrapper left running, if the run did not stop it (its signer is the
    // fixture's to kill). Only in our signer directory: its id may be another
    // process's by now.
    std::error_code ec;
    const fs::path signerDir = fs::canonical(signerDir_, ec);
    for (const long pid : wrapperPids()) {
      const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
      if (!ec && cwd == signerDir && e2e::isAlive(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    BackgroundModeTest::TearDown();
  }

  std::vector<long> wrapperPids() const {
    std::vector<long> pids;
    for (const std::string& line : testsupport::splitLines(testsupport::readTextFile(records_ / "wrapper-pids"))) {
      pids.push_back(std::stol(line));
    }
    return pids;
  }

  /// Runs testar -bg -ws PORT -t cat.json `args`, in a session of its own
  /// (so that its process group is its own), sending the case's signal once
  /// the signer listens.
  testsupport::ProcessOutcome runCase(const EndCase& end) {
    const testsupport::TestarCommand& testar = testsupport::testarCommand();
    std::vector<std::string> words = testar.leadingArgs;
    words.insert(words.begin(), testar.program);
    for (const char* word : {"-bg", "-ws", port_.c_str(), "-t", "cat.json"}) words.push_back(word);
    words.insert(words.end(), end.args.begin(), end.args.end());
    testsupport::RunOptions options;
    options.workingDirectory = harness_.string();
    options.extraEnvironment = environment_;
    options.timeoutSeconds = 60;
    std::jthread sender;
    if (end.signal != 0) {
      options.onStarted = [&](long pid) {
        sender = std::jthread([this, pid, end] {
          const int port = std::stoi(port_);
          for (int i = 0; i < 1500 && !listensOn(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          ::kill(static_cast<pid_t>(end.toGroup ? -pid : pid), end.signal);
        });
      };
    }
    auto outcome = testsupport::runProcess("/usr/bin/setsid", words, options);
    if (sender.joinable()) sender.join();
    return outcome;
  }
};

TEST_P(WrappedSignerTest, NothingOfTheSignersGroupOutlivesTheRun) {
  auto outcome = runCase(GetParam());

  EXPECT_EQ(outcome.exitStatus, GetParam().exitStatus) << outcome.err;
  ASSERT_TRUE(javaLaunched());
  const std::vector<long> wrappers = wrapperPids();
  ASSERT_EQ(wrappers.size(), 1u);
  EXPECT_NE(wrappers[0], javaPid()) << "the wrapper became the signer: nothing to test";
  const std::vector<std::string> lines = e2e::consoleLines(outcome.out);
  if (GetParam().signal != SIGKILL) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kStopLine);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kStopLine), 1);
  }
  EXPECT_TRUE(soon([this] { return !listensOn(std::stoi(port_)); })) << "something still holds port " << port_;
  EXPECT_TRUE(soon([this] { return !e2e::isAlive(javaPid()); })) << "the signer outlived the run";
  EXPECT_TRUE(soon([&] { return groupMembers(wrappers[0]).empty(); }))
      << testing::PrintToString(groupMembers(wrappers[0]));

  // The port is free for the next run.
  auto next = runCase(EndCase{"Next", {"-run", "^BG-1$"}, 0, false, 0});
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_THAT(e2e::consoleLines(next.out), Contains("ID: BG-1, Status: Success, Command: sign"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WrappedSignerTest,
    testing::Values(EndCase{"NormalEnd", {"-run", "^BG-1$"}, 0, false, 0},
                    EndCase{"FatalError", {"-run", "^NONE$"}, 0, false, 1},
                    // The slow test holds the run while the signal comes.
                    EndCase{"Terminated", {"-run", "^SLOW$"}, SIGTERM, false, 128 + SIGTERM},
                    EndCase{"KilledOutright", {"-run", "^SLOW$"}, SIGKILL, false, 128 + SIGKILL},
                    // The terminal's Ctrl-C reaches testar's group, not the
                    // signer's: testar stops the signer, once.
                    EndCase{"CtrlCAtATerminal", {"-run", "^SLOW$"}, SIGINT, true, 128 + SIGINT}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
