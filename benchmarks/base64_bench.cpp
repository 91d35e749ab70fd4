// Decoding and saving signatures of the size the signer produces for large
// documents: a base64 text of about 40 MB. Each benchmark is followed by
// BM_Memcpy<...>, a memcpy of the same text, for scale.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "json/value.h"
#include "logging/line_logger.h"
#include "memcpy_reference.h"
#include "text/base64.h"
#include "requests/signed_files.h"

namespace {

// Times base64 decoding alone, then the whole path that saves a signed PDF, on generated text. The
// text is built before the timed loop starts, so only decoding or saving is measured. Throughput
// counts the encoded input, line breaks included, which makes the figures comparable with the
// memcpy runs over identical text.
constexpr std::size_t kTextSize = 40 * 1000 * 1000;

/// `size` bytes of base64 text in the standard alphabet, padded, with a CRLF
/// after every `lineLength` characters when that is not zero.
std::string makeBase64Text(std::size_t size, std::size_t lineLength) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The fixed seed gives the same text on every call, so the memcpy reference copies exactly what
  // was decoded.
  std::mt19937 random(42);
  std::string text;
  // Two bytes of CRLF per 76 characters is size / 38: 1,052,631 for 40,000,000.
  text.reserve(size + size / 38 + 8);
  std::size_t column = 0;
  std::size_t characters = 0;
  // Only whole groups of four are written, and `size` must be at least 4 because text.back() below
  // needs a non-empty string.
  while (characters + 4 <= size) {
    std::uint32_t group = random();
    for (int k = 0; k < 4; ++k) {
      text += kAlphabet[group >> (6 * k) & 63];
      ++characters;
      if (lineLength != 0 && ++column == lineLength) {
        text += "\r\n";
        column = 0;
      }
    }
  }
  // End with a padded group.
  text.resize(text.size() - (text.back() == '\n' ? 3 : 1));
  text += '=';
  return text;
}

// Discards each line, keeping log output out of the timing.
class NullSink : public logging::LineSink {
 public:
  common::Status write(std::string_view) override { return common::Status::Ok(); }
};

void decode(benchmark::State& state, std::size_t lineLength) {
  const std::string text = makeBase64Text(kTextSize, lineLength);
  for (auto _ : state) {
    common::Result<std::string> decoded = text::decodeBase64(text);
    if (!decoded.ok()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(decoded.message().c_str());
      break;
    }
    benchmark::DoNotOptimize(decoded.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DecodeBase64(benchmark::State& state) { decode(state, 0); }
void BM_DecodeBase64Crlf76(benchmark::State& state) { decode(state, 76); }

std::string base64Bytes(benchmark::State&) { return makeBase64Text(kTextSize, 0); }
std::string base64Crlf76Bytes(benchmark::State&) { return makeBase64Text(kTextSize, 76); }

void BM_SaveSignedPdf(benchmark::State& state) {
  // mkdtemp replaces the six X characters in place, so `dir` then holds the real path.
  std::string dir = (std::filesystem::temp_directory_path() / "testar-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("cannot create a temporary directory");
    return;
  }
  json::MaybeObject response = json::Object{{"signature", makeBase64Text(kTextSize, 76)}};
  const std::size_t textSize = response->at("signature").asString().size();
  NullSink sink;
  logging::LineLogger detailedLogger(sink);
  for (auto _ : state)
    requests::saveSignedFiles(response, "sign", "pdf", "B1", "", dir, detailedLogger);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * textSize));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

using benchsupport::BM_Memcpy;

BENCHMARK(BM_DecodeBase64)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Memcpy, base64Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBase64Crlf76)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSignedPdf)->Unit(benchmark::kMillisecond);
// Serves as the reference for both CRLF benchmarks above.
BENCHMARK_TEMPLATE(BM_Memcpy, base64Crlf76Bytes)->Unit(benchmark::kMillisecond);

}  // namespace
