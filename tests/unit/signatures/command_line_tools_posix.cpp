/*
 * Runs the build machine's own tools in one scratch folder and makes signer certificates with
 * them. Every run goes through runTool(), which only reports the outcome; tool() adds the check
 * that the run succeeded. Steps hand files to each other by name in the folder that scratch()
 * makes on first use. Each of the two signers is made when it is first asked for and kept for the
 * rest of the process.
 */
#include "command_line_tools.h"

#include <gtest/gtest.h>

#include <memory>

#include "signatures_fixture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace signatures_test {
namespace {

/// A signer certificate with `keyUsage`, for a new key made by `keyArgs`.
MadeSigner makeSigner(const std::string& name, const std::string& subject, const std::vector<std::string>& keyArgs,
                      const std::string& keyUsage) {
  MadeSigner made{scratchFile(name + ".pem"), scratchFile(name + ".key")};
  std::vector<std::string> generate{"genpkey"};
  generate.insert(generate.end(), keyArgs.begin(), keyArgs.end());
  generate.insert(generate.end(), {"-out", made.key});
  tool("openssl", generate);
  tool("openssl", {"req", "-new", "-key", made.key, "-subj", subject, "-out", scratchFile(name + ".csr")});
  // The key usage goes into a file of its own because x509 -req takes the extensions from
  // -extfile, not from the request.
  writeScratch(name + ".ext", "basicConstraints=critical,CA:FALSE\nkeyUsage=critical," + keyUsage + "\n");
  // The 30 days count from the moment of the run, so the certificate is valid whenever the tests
  // are run.
  tool("openssl", {"x509", "-req", "-in", scratchFile(name + ".csr"), "-CA", certificateFile("ca.pem"), "-CAkey",
                   certificateFile("ca.key"), "-set_serial", "0x1234", "-days", "30", "-sha256", "-extfile",
                   scratchFile(name + ".ext"), "-out", made.certificate});
  return made;
}

}  // namespace

ToolRun runTool(const std::string& name, const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.workingDirectory = scratch();
  const testsupport::ProcessOutcome outcome = testsupport::runProcess("/usr/bin/" + name, args, options);
  return {outcome.exitStatus, outcome.out, outcome.err};
}

std::string tool(const std::string& name, const std::vector<std::string>& args) {
  const ToolRun run = runTool(name, args);
  std::string command = name;
  for (const std::string& arg : args) command += " " + arg;
  // EXPECT, since ASSERT needs a function that returns void: after a failed run the test goes on
  // with whatever output there was.
  EXPECT_EQ(run.exitStatus, 0) << command << ": " << run.err;
  return run.out;
}

// Later calls give the same path as the first, so tests of one process that use the same file name
// overwrite each other's file.
const std::string& scratch() {
  static const std::unique_ptr<testsupport::TempDir> dir = std::make_unique<testsupport::TempDir>();
  static const std::string path = dir->path().string();
  return path;
}

std::string scratchFile(const std::string& name) { return scratch() + "/" + name; }

std::string writeScratch(const std::string& name, const std::string& bytes) {
  testsupport::writeTextFile(scratchFile(name), bytes);
  return scratchFile(name);
}

std::string readScratch(const std::string& name) { return testsupport::readTextFile(scratchFile(name)); }

const MadeSigner& rsaSigner() {
  static const MadeSigner made = makeSigner("rsa-signer", "/CN=testar RSA signer",
                                            {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"},
                                            "digitalSignature");
  return made;
}

const MadeSigner& encipheringSigner() {
  static const MadeSigner made = makeSigner("enciphering-signer", "/CN=testar enciphering key",
                                            {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                            "keyEncipherment");
  return made;
}

}  // namespace signatures_test
