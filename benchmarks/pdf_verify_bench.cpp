// Verifying the signature of a large PDF: a signed file of 64 MiB (one page
// and a 64 MiB stream, signed by the stand-in signer's code), beside the
// SHA-256 of the same bytes, the least a verification must do (what `openssl
// dgst -sha256` does, without reading the file). The targets: the
// verification within 1.3 times the digest's time, its peak memory within
// 1.5 times the file (the file included). BM_VerifyPdfMemory runs one
// verification and reports the resident memory it added at its peak (Linux:
// /proc/self/clear_refs resets the peak, VmHWM reads it).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "signatures/pdf_signature_fields.h"
#include "signatures/trust_anchors.h"
#include "signatures/verify.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"

namespace {

constexpr std::size_t kStreamSize = 64 * 1024 * 1024;

/// A folder of the certificates of scripts/make-test-certs, removed at exit.
class CertificateFolder {
 public:
  CertificateFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "testar-bench-certs-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return;
    path_ = dir;
    const std::string command = std::string("'") + TESTAR_SOURCE_DIR + "/scripts/make-test-certs' '" + dir + "'";
    if (std::system(command.c_str()) != 0) path_.clear();
  }
  ~CertificateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& certificateFolder() {
  static const CertificateFolder folder;
  return folder.path();
}

/// The signed file, or "" when it could not be made.
const std::string& signedFile() {
  static const std::string file = []() -> std::string {
    auto identities = standin::signing::loadSigningIdentities(certificateFolder());
    if (!identities.ok()) return "";
    std::string stream(kStreamSize, '\0');
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= stream.size(); i += 8) {
      const std::uint64_t word = random();
      for (int k = 0; k < 8; ++k) stream[i + k] = static_cast<char>(word >> (8 * k));
    }
    auto signedPdf = standin::signing::signPdf(standin::signing::onePagePdf("a large document", stream),
                                               identities.value(), {});
    return signedPdf.ok() ? signedPdf.value() : "";
  }();
  return file;
}

const signatures::TrustAnchors* anchors() {
  static const auto made = signatures::TrustAnchors::fromPemFile(certificateFolder() + "/ca.pem");
  return made.ok() ? &made.value() : nullptr;
}

bool ready(benchmark::State& state) {
  if (signedFile().empty() || anchors() == nullptr) {
    state.SkipWithError("the signed PDF could not be made (scripts/make-test-certs, the stand-in's signing)");
    return false;
  }
  return true;
}

void BM_VerifyPdf(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    std::vector<signatures::SignatureSummary> summaries = signatures::verifyPdf(signedFile(), *anchors());
    if (summaries.size() != 1 || !summaries.front().verified()) {
      state.SkipWithError("the signature did not verify");
      break;
    }
    benchmark::DoNotOptimize(summaries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * signedFile().size()));
}

/// qpdf's part alone: the cross-reference sections, the trailer, the form.
void BM_FindPdfSignatureFields(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto fields = signatures::findSignatureFields(signedFile());
    benchmark::DoNotOptimize(fields.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * signedFile().size()));
}

void BM_Sha256Reference(benchmark::State& state) {
  if (!ready(state)) return;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(signedFile().data(), signedFile().size(), digest, &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * signedFile().size()));
}

/// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in bytes (0 when unknown).
std::int64_t statusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, name.size(), name) == 0) return std::stoll(line.substr(name.size())) * 1024;
  }
  return 0;
}

void BM_VerifyPdfMemory(benchmark::State& state) {
  if (!ready(state)) return;
  std::int64_t added = 0;
  for (auto _ : state) {
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";
    }
    const std::int64_t before = statusBytes("VmRSS:");
    std::vector<signatures::SignatureSummary> summaries = signatures::verifyPdf(signedFile(), *anchors());
    benchmark::DoNotOptimize(summaries.data());
    added = std::max<std::int64_t>(added, statusBytes("VmHWM:") - before);
  }
  const double file = static_cast<double>(signedFile().size());
  state.counters["added_MiB"] = static_cast<double>(added) / (1024.0 * 1024.0);
  state.counters["peak_per_file"] = (file + static_cast<double>(added)) / file;
}

BENCHMARK(BM_VerifyPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPdfSignatureFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyPdfMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
