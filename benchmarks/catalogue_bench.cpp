// Loading catalogues of the size large runs use: entries of about 500 bytes
// (an id and a sign request carrying a small document), up to about 100 MB.
// The loader benchmark is followed by BM_Memcpy<...>, a memcpy of the same
// text, for scale.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/catalogue.h"
#include "memcpy_reference.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

/// A catalogue of about `size` bytes, made of entries of about 500 bytes.
std::string catalogueText(std::size_t size) {
  const std::string document(400, 'Q');
  std::string text = "[\n";
  char id[32];
  for (std::size_t i = 1; text.size() < size; ++i) {
    std::snprintf(id, sizeof id, "CAT-%07zu", i);
    if (i > 1) text += ",\n";
    text += R"({"id":")";
    text += id;
    text += R"(","description":"catalogue entry","messageContent":{"command":"sign","type":"pdf","document":")";
    text += document;
    text += R"(","standin":{"reply":"{\"status\":\"ok\"}"}}})";
  }
  return text + "\n]\n";
}

std::string catalogueBytes(benchmark::State& state) {
  return catalogueText(static_cast<std::size_t>(state.range(0)) * kMiB);
}

void BM_CatalogueDecode(benchmark::State& state) {
  const std::string text = catalogueBytes(state);
  std::size_t entries = 0;
  for (auto _ : state) {
    auto decoded = driver::decodeTestMessages(text, "catalogue.json");
    if (!decoded.ok()) {
      state.SkipWithError(decoded.message().c_str());
      break;
    }
    entries = decoded.value().messages.size();
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
  state.counters["entries"] = static_cast<double>(entries);
}

// Sizes in MiB: 96 is the size of the large runs; the smaller ones show the scaling.
void sizeArgs(benchmark::internal::Benchmark* b) {
  b->Arg(6)->Arg(24)->Arg(96)->Unit(benchmark::kMillisecond);
}

using benchsupport::BM_Memcpy;

BENCHMARK(BM_CatalogueDecode)->Apply(sizeArgs)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_Memcpy, catalogueBytes)->Apply(sizeArgs);

}  // namespace
