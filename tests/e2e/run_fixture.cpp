#include "e2e/run_fixture.h"

#include <filesystem>
#include <regex>

#include "support/testar_command.h"

namespace e2e {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall into the
  // control-character branch; they are copied unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The id goes in unescaped, so it must need no JSON escaping. The reply is encoded as a string, so
// it may itself be broken JSON. extraFields lands beside messageContent and must start with a
// comma when not empty.
std::string scriptedEntry(const std::string& id, const std::string& reply, const std::string& extraFields) {
  return R"({"id":")" + id + R"(","messageContent":{"command":"sign","type":"text","standin":{"reply":)" +
         jsonString(reply) + "}}" + extraFields + "}";
}

// Here id and command are escaped, but script is pasted as raw members, such as
// "reply":"x","messages":2.
std::string scriptEntry(const std::string& id, const std::string& script, const std::string& command) {
  return R"({"id":)" + jsonString(id) + R"(,"messageContent":{"command":)" + jsonString(command) +
         R"(,"type":"text","standin":{)" + script + "}}}";
}

std::string refusedCause() {
  // Wine describes Winsock's WSAECONNREFUSED in the POSIX words.
  return "connection refused";
}

std::string silentPeerCause(const std::string& limit) { return "no TLS handshake within " + limit; }

std::string diskFullCause() {
  // Wine's text for ERROR_DISK_FULL; Windows says "There is not enough space on the disk".
  return testsupport::testarUnderWine() ? "Disk full" : "No space left on device";
}

// Spells out the request path, host and header names in order, so a change to the handshake testar
// sends has to be matched here.
std::string handshakeLogLine(const std::string& port) {
  return "handshake: ok GET /signer/ host=127.0.0.1:" + port +
         " sni=- fields=Host,Upgrade,Connection,Sec-WebSocket-Key,Sec-WebSocket-Version,Origin";
}

void RunTest::SetUp() {
  signer_ = std::make_unique<testsupport::StandinSigner>();
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against port 0.
  ASSERT_NE(signer_->port(), 0);
  environment_ = {"SSL_CERT_FILE=" + testsupport::caFile()};
}

void RunTest::restartSigner(std::vector<std::string> signerArgs) {
  signer_.reset();
  signer_ = std::make_unique<testsupport::StandinSigner>(testsupport::serverCertificate(), std::move(signerArgs));
  ASSERT_NE(signer_->port(), 0);
}

testsupport::ProcessOutcome RunTest::runTestar(const std::vector<std::string>& args) {
  return testsupport::runTestar(args, runOptions());
}

testsupport::RunOptions RunTest::runOptions() const {
  testsupport::RunOptions options;
  options.workingDirectory = dir_.path().string();
  options.extraEnvironment = environment_;
  options.timeoutSeconds = 120;
  return options;
}

// Overwrites cat.json at each call, so one test can run several catalogues in turn. The extra
// arguments follow the fixed ones.
testsupport::ProcessOutcome RunTest::runCatalogue(const std::string& catalogue, std::vector<std::string> args) {
  testsupport::writeTextFile(dir_.path() / "cat.json", catalogue);
  std::vector<std::string> all = {"-t", "cat.json", "-ws", portText()};
  all.insert(all.end(), args.begin(), args.end());
  return runTestar(all);
}

std::vector<std::string> RunTest::logLines(const std::string& name) const {
  return testsupport::stripTimestamps(testsupport::readTextFile(dir_.path() / name));
}

std::string RunTest::file(const std::string& relative) const {
  return testsupport::readTextFile(dir_.path() / relative);
}

bool RunTest::exists(const std::string& relative) const {
  return std::filesystem::exists(dir_.path() / relative);
}

std::vector<std::string> consoleLines(const std::string& out) {
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  // A line without a date-time prefix passes through unchanged.
  for (const std::string& line : testsupport::splitLines(out)) lines.push_back(std::regex_replace(line, prefix, ""));
  return lines;
}

std::string fatalLine(const testsupport::ProcessOutcome& outcome) {
  const std::vector<std::string> lines = testsupport::stripTimestamps(outcome.err);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // With no lines the caller gets "" and its own matcher fails too.
  EXPECT_EQ(lines.size(), 1u) << outcome.err;
  return lines.empty() ? "" : lines[0];
}

// Needs the whole console output: the summary holds only two separators, so the third one seen
// closes it only when another was printed earlier. A fourth would stop the collecting.
std::vector<std::string> failureBlock(const std::vector<std::string>& console) {
  const std::string separator(52, '=');
  std::vector<std::string> block;
  int separators = 0;
  for (const std::string& line : console) {
    if (line == separator) {
      ++separators;
      continue;
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (separators == 3 && line.rfind("Testes concluídos", 0) != 0) block.push_back(line);
  }
  return block;
}

std::vector<std::string> summary(int total, int passed, int failed, const std::string& detailed,
                                 const std::string& synthetic) {
  return summary(total, passed, failed, {}, detailed, synthetic);
}

std::vector<std::string> summary(int total, int passed, int failed, const std::vector<std::string>& failures,
                                 const std::string& detailed, const std::string& synthetic) {
  const std::string separator(52, '=');
  std::vector<std::string> lines = {separator,
                                    "Total de testes: " + std::to_string(total),
                                    "Testes passados: " + std::to_string(passed),
                                    "Testes com falha: " + std::to_string(failed),
                                    separator};
  // An empty list leaves out the "Falhas:" heading as well, which the shorter overload relies on.
  if (!failures.empty()) {
    lines.push_back("Falhas:");
    lines.insert(lines.end(), failures.begin(), failures.end());
  }
  lines.push_back("Testes concluídos. Logs detalhados salvos em '" + detailed + "' e sintéticos em '" +
                  synthetic + "'.");
  return lines;
}

}  // namespace e2e
