// What scripts/bench --verify measures beside `openssl dgst -sha256` of the
// same file:
//
//   verify-file make OUT CERTIFICATE_FOLDER   writes a signed PDF of 64 MiB
//                                             (one page and a 64 MiB stream of
//                                             random bytes, signed by the
//                                             stand-in's code) to OUT
//   verify-file verify FILE CA_PEM            maps FILE (platform::MappedFile:
//                                             read in place, once) and verifies
//                                             its PDF signatures against CA_PEM,
//                                             as testar -verify does
//
// verify prints each signature's summary line and ends with 0 when every
// signature verified, 1 when one did not, 2 on a usage or file error.
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/mapped_file.h"
#include "signatures/summary_text.h"
#include "signatures/trust_anchors.h"
#include "signatures/verify.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"
#include "signing/signing_identities.h"

namespace {

constexpr std::size_t kStreamSize = 64 * 1024 * 1024;

int make(const std::string& out, const std::string& certificates) {
  auto identities = standin::signing::loadSigningIdentities(certificates);
  if (!identities.ok()) {
    std::cerr << "verify-file: " << identities.message() << "\n";
    return 2;
  }
  std::string stream(kStreamSize, '\0');
  std::mt19937_64 random(7);
  for (std::size_t i = 0; i + 8 <= stream.size(); i += 8) {
    const std::uint64_t word = random();
    for (int k = 0; k < 8; ++k) stream[i + k] = static_cast<char>(word >> (8 * k));
  }
  auto pdf = standin::signing::signPdf(standin::signing::onePagePdf("a large document", stream), identities.value(), {});
  if (!pdf.ok()) {
    std::cerr << "verify-file: " << pdf.message() << "\n";
    return 2;
  }
  common::Status written = platform::writeFile(out, pdf.value(), 0644);
  if (!written.ok()) {
    std::cerr << "verify-file: " << written.message() << "\n";
    return 2;
  }
  return 0;
}

int verify(const std::string& file, const std::string& ca) {
  common::Result<signatures::TrustAnchors> anchors = signatures::TrustAnchors::fromPemFile(ca);
  if (!anchors.ok()) {
    std::cerr << "verify-file: " << anchors.message() << "\n";
    return 2;
  }
  common::Result<std::unique_ptr<platform::MappedFile>> mapped = platform::MappedFile::open(file);
  if (!mapped.ok()) {
    std::cerr << "verify-file: " << mapped.message() << "\n";
    return 2;
  }
  const std::vector<signatures::SignatureSummary> summaries =
      signatures::verifyPdf(mapped.value()->bytes(), anchors.value());
  bool all = !summaries.empty();
  for (const signatures::SignatureSummary& summary : summaries) {
    std::cout << signatures::summaryLine(summary) << "\n";
    all = all && summary.verified();
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make") return make(args[1], args[2]);
  if (args.size() == 3 && args[0] == "verify") return verify(args[1], args[2]);
  std::cerr << "usage: verify-file make OUT CERTIFICATE_FOLDER | verify-file verify FILE CA_PEM\n";
  return 2;
}
