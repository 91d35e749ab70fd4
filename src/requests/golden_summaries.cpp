/*
 * Swaps signature texts in a response for JSON summaries, finding each verified output's slot by
 * its source: the `signature` member, or an index into `listOfSignatures`.
 */
#include "requests/golden_summaries.h"

#include "signatures/summary_json.h"

namespace requests {
namespace {

json::Value summaryValue(const VerifiedOutput& output) {
  // Only a single summary stands bare; an output with none gives an empty array.
  if (output.summaries.size() == 1) return signatures::summaryJson(output.summaries.front());
  json::Array all;
  all.reserve(output.summaries.size());
  for (const signatures::SignatureSummary& summary : output.summaries) all.push_back(signatures::summaryJson(summary));
  return json::Value(std::move(all));
}

}  // namespace

void putSummariesInPlace(json::MaybeObject& response, const std::vector<VerifiedOutput>& outputs) {
  if (!response) return;
  for (const VerifiedOutput& output : outputs) {
    if (output.source == SignedOutput::Source::kSignature) {
      auto found = response->find("signature");
      if (found != response->end()) found->second = summaryValue(output);
      continue;
    }
    auto list = response->find("listOfSignatures");
    if (list == response->end() || !list->second.isArray()) continue;
    json::Array& elements = list->second.asArray();
    // Elements are overwritten, never added or removed, so later outputs' indexes still hold; with
    // two elements, index 2 is skipped.
    if (output.index < elements.size()) elements[output.index] = summaryValue(output);
  }
}

}  // namespace requests
