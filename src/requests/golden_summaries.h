// The golden form of a verified test: each verified signature's summary
// stands where its text was, so that golden files compare what a signature
// says (who signed what, how) rather than its bytes, which change with every
// signing.
#pragma once

#include <vector>

#include "json/value.h"
#include "requests/signature_checks.h"

namespace requests {

/// Replaces, in `response`, the text of each of `outputs` (its element of
/// `listOfSignatures`, or its `signature`) by its summary: one object
/// (signatures/summary_json.h), or an array of them when it holds several
/// signatures. `outputs` must come from this response.
void putSummariesInPlace(json::MaybeObject& response, const std::vector<VerifiedOutput>& outputs);

}  // namespace requests
