// -correlate REQUEST_PATH=RESPONSE_PATH: a value of the request that the
// signer echoes in its answer, which pairs each answer with its request. Both
// paths are written as ignore paths are (config/response_paths.h), and each
// names one value: no "*".
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "config/response_paths.h"

namespace config {

struct Correlation {
  ResponsePath request;   ///< Where the value is in the request (its messageContent).
  ResponsePath response;  ///< Where the answer carries it.
};

/// Compiles "REQUEST_PATH=RESPONSE_PATH", split at its first "=". The error
/// says what is wrong: no "=", a path that does not compile (naming it, as
/// the -ignore error does), or a "*" in a path.
common::Result<Correlation> compileCorrelation(std::string_view text);

}  // namespace config
