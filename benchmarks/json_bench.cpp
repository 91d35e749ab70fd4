// Reading and writing JSON of the sizes the signer deals in: a response that
// carries a base64 signature of 30 to 64 MiB, and a request of similar size.
// Each benchmark runs at several sizes and reports bytes per second and the
// fitted complexity, which must come out linear (O(N)); each is followed by
// BM_Memcpy<...>, a memcpy of the same bytes at the same sizes, for scale.
//
// Where fresh memory pages are expensive (virtual machines), glibc hands
// blocks of 32 MiB and more back to the system after every iteration and the
// 30 MiB runs measure page faults more than this code. To measure the code,
// run with this in the environment:
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=4294967296
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "memcpy_reference.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kPiece = 64 * 1024;

/// `size` characters of base64 text (standard alphabet, no padding).
std::string base64Text(std::size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(7);
  std::string text(size, 'A');
  for (char& c : text) c = kAlphabet[random() & 63];
  return text;
}

/// A signing response whose signature is `signatureSize` bytes of base64.
std::string responseText(std::size_t signatureSize) {
  return "{\"signature\":\"" + base64Text(signatureSize) +
         "\",\"certificate\":\"CN=Example \\u00e9\",\"notAfterDateCertificate\":\"2030-01-01T00:00:00Z\","
         "\"SignatureValue\":\"QUJD\",\"status\":200,\"actionCanceled\":false,\"listOfSignatures\":[]}";
}

/// Hands out a response in pieces of `pieceSize` bytes (0: in one piece), as
/// the signer connection hands out message payloads.
class BenchSource : public json::ByteSource {
 public:
  BenchSource(std::string_view text, std::size_t pieceSize) : text_(text), pieceSize_(pieceSize) {}

  common::Status readMore(std::string& out) override {
    if (next_ == text_.size()) return common::Error{"end of stream", common::ErrorKind::kConnection};
    const std::size_t size = pieceSize_ == 0 ? text_.size() - next_ : std::min(pieceSize_, text_.size() - next_);
    out.append(text_.data() + next_, size);
    next_ += size;
    return common::Status::Ok();
  }

 private:
  std::string_view text_;
  std::size_t pieceSize_;
  std::size_t next_ = 0;
};

void setThroughput(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.SetComplexityN(static_cast<std::int64_t>(bytes));
}

void readResponseIn(benchmark::State& state, std::size_t pieceSize) {
  const std::string text = responseText(static_cast<std::size_t>(state.range(0)) * kMiB);
  for (auto _ : state) {
    BenchSource source(text, pieceSize);
    auto response = json::readResponse(source);
    if (!response.ok()) state.SkipWithError(response.message().c_str());
    benchmark::DoNotOptimize(response);
  }
  setThroughput(state, text.size());
}

std::string responseBytes(benchmark::State& state) {
  return responseText(static_cast<std::size_t>(state.range(0)) * kMiB);
}

void BM_JsonReadResponseOnePiece(benchmark::State& state) { readResponseIn(state, 0); }
void BM_JsonReadResponse64KiBPieces(benchmark::State& state) { readResponseIn(state, kPiece); }

/// The parsed response of a signature of `mebibytes` MiB.
json::MaybeObject parsedResponse(std::size_t mebibytes) {
  const std::string text = responseText(mebibytes * kMiB);
  BenchSource source(text, 0);
  auto response = json::readResponse(source);
  return response.ok() ? std::move(response).value() : json::MaybeObject();
}

template <void (*Write)(std::string&, const json::MaybeObject&)>
void writeResponse(benchmark::State& state) {
  const json::MaybeObject response = parsedResponse(static_cast<std::size_t>(state.range(0)));
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out;
    Write(out, response);
    written = out.size();
    benchmark::DoNotOptimize(out);
  }
  setThroughput(state, written);
}

/// What Write makes of the response of a signature of state.range(0) MiB.
template <void (*Write)(std::string&, const json::MaybeObject&)>
std::string writtenBytes(benchmark::State& state) {
  std::string out;
  Write(out, parsedResponse(static_cast<std::size_t>(state.range(0))));
  return out;
}

void goldenForm(std::string& out, const json::MaybeObject& o) { json::appendGoldenForm(out, o); }
void rendering(std::string& out, const json::MaybeObject& o) { json::appendRendering(out, o); }
void wireForm(std::string& out, const json::MaybeObject& o) { json::appendWireForm(out, o); }

void BM_JsonGoldenForm(benchmark::State& state) { writeResponse<goldenForm>(state); }
void BM_JsonRendering(benchmark::State& state) { writeResponse<rendering>(state); }
void BM_JsonWireForm(benchmark::State& state) { writeResponse<wireForm>(state); }

/// A large request: a document to sign as base64 text, beside a list of small
/// members with numbers, escapes and nesting, about half of the bytes each.
std::string requestText(std::size_t size) {
  std::string text = "{\"command\":\"sign\",\"type\":\"pdf\",\"document\":\"" + base64Text(size / 2) + "\",\"fields\":[";
  for (std::size_t i = 0; text.size() < size; ++i) {
    if (i != 0) text += ',';
    text += "{\"name\":\"f" + std::to_string(i) + "\",\"x\":" + std::to_string(i) +
            ".25,\"label\":\"caf\\u00e9 <" + std::to_string(i) + ">\",\"on\":true}";
  }
  return text + "]}";
}

std::string requestBytes(benchmark::State& state) {
  return requestText(static_cast<std::size_t>(state.range(0)) * kMiB);
}

void BM_JsonReadRequest(benchmark::State& state) {
  const std::string text = requestText(static_cast<std::size_t>(state.range(0)) * kMiB);
  for (auto _ : state) {
    auto request = json::readRequest(text);
    if (!request.ok()) state.SkipWithError(request.message().c_str());
    benchmark::DoNotOptimize(request);
  }
  setThroughput(state, text.size());
}

// Sizes in MiB: 30 and 64 are large signatures; the smaller ones show the scaling.
void sizeArgs(benchmark::internal::Benchmark* b) {
  b->Arg(2)->Arg(8)->Arg(30)->Arg(64)->Unit(benchmark::kMillisecond);
}
void sizes(benchmark::internal::Benchmark* b) { sizeArgs(b); b->Complexity(benchmark::oN); }

using benchsupport::BM_Memcpy;

BENCHMARK(BM_JsonReadResponseOnePiece)->Apply(sizes);
BENCHMARK(BM_JsonReadResponse64KiBPieces)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, responseBytes)->Apply(sizeArgs);
BENCHMARK(BM_JsonGoldenForm)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, writtenBytes<goldenForm>)->Apply(sizeArgs);
BENCHMARK(BM_JsonRendering)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, writtenBytes<rendering>)->Apply(sizeArgs);
BENCHMARK(BM_JsonWireForm)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, writtenBytes<wireForm>)->Apply(sizeArgs);
BENCHMARK(BM_JsonReadRequest)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, requestBytes)->Apply(sizeArgs);

}  // namespace
