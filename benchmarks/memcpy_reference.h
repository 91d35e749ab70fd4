// The memory-speed reference reported beside each benchmark: the same bytes
// copied with memcpy, in the same run, so that a benchmark's bytes_per_second
// reads as a fraction of what the memory allows. Work that passes over its
// bytes once should stay within a small factor of it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace benchsupport {

/// Copies `bytes` with memcpy once per iteration into a buffer made (and
/// touched) beforehand; reports bytes_per_second for bytes.size().
inline void copyWithMemcpy(benchmark::State& state, std::string_view bytes) {
  std::string target(bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

/// The reference for a benchmark whose bytes `Bytes(state)` makes:
/// BENCHMARK_TEMPLATE(BM_Memcpy, Bytes) beside that benchmark, with the same arguments.
template <std::string (*Bytes)(benchmark::State&)>
void BM_Memcpy(benchmark::State& state) {
  copyWithMemcpy(state, Bytes(state));
}

}  // namespace benchsupport
