// The command-line tools that make fixtures for the signature tests (POSIX
// only: openssl, xmlsec1, qpdf and xmllint of the build machine), and the
// certificates made with them that scripts/make-test-certs does not make.
#pragma once

#include <string>
#include <vector>

namespace signatures_test {

/// What a tool run gave.
struct ToolRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

/// Runs /usr/bin/`tool` with `args` in the scratch folder.
ToolRun runTool(const std::string& tool, const std::vector<std::string>& args);

/// Runs it and fails the test unless it exits with 0; its standard output.
std::string tool(const std::string& tool, const std::vector<std::string>& args);

/// A folder for the files tools read and write, removed at exit.
const std::string& scratch();
/// scratch() + "/" + name.
std::string scratchFile(const std::string& name);
/// Writes `bytes` to scratchFile(name) and gives its path.
std::string writeScratch(const std::string& name, const std::string& bytes);
/// The bytes of scratchFile(name).
std::string readScratch(const std::string& name);

/// A certificate and key signed by the test CA, made once.
struct MadeSigner {
  std::string certificate;  ///< The PEM file's path.
  std::string key;
};

/// An RSA (2048 bits) signer, "CN=testar RSA signer", for digitalSignature.
const MadeSigner& rsaSigner();
/// A P-256 signer whose key usage is keyEncipherment alone.
const MadeSigner& encipheringSigner();

}  // namespace signatures_test
