// Ignore paths applied to a golden file's text (golden/ignored_text.h), at
// the sizes of a golden file that records a signature of 2 to 64 MiB: one
// reading of the text to check it, one to find the values, one copy. The
// fitted complexity must come out linear (O(N)); BM_Memcpy<...> copies the
// same bytes, for scale.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/response_paths.h"
#include "golden/ignored_text.h"
#include "memcpy_reference.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

/// A golden file whose signature is `mebibytes` MiB of base64 text, beside the signing time.
std::string goldenText(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
  return "{\n  \"certificate\": {\n    \"serialNumber\": \"01\",\n    \"subject\": \"CN=x\"\n  },\n"
         "  \"signature\": \"" + std::string(size, 'Q') + "\",\n  \"signingTime\": \"2027-01-04T10:00:00Z\"\n}\n";
}

void BM_GoldenIgnoreValuesInText(benchmark::State& state) {
  const std::string recorded = goldenText(state);
  const common::Result<config::ResponsePaths> paths =
      config::compileResponsePathList("signingTime,certificate.serialNumber");
  if (!paths.ok()) state.SkipWithError(paths.message().c_str());
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = recorded;
    state.ResumeTiming();
    if (golden::ignoreValuesInText(text, paths.value()) != 2) state.SkipWithError("not two values");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(recorded.size()));
  state.SetComplexityN(static_cast<std::int64_t>(recorded.size()));
}

void sizeArgs(benchmark::internal::Benchmark* b) {
  b->Arg(2)->Arg(8)->Arg(30)->Arg(64)->Unit(benchmark::kMillisecond);
}

using benchsupport::BM_Memcpy;

BENCHMARK(BM_GoldenIgnoreValuesInText)->Apply(sizeArgs)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_Memcpy, goldenText)->Apply(sizeArgs);

}  // namespace
