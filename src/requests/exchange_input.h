// One test as the exchange takes it: a catalogue entry with what the run
// settled about it (its output directory, whether a later test rewrites its
// files).
#pragma once

#include <chrono>
#include <string_view>

#include "config/response_paths.h"
#include "requests/correlation.h"
#include "signatures/trust_anchors.h"
#include "requests/expectations.h"

namespace requests {

/// A catalogue entry, its output directory settled.
struct ExchangeInput {
  std::string_view content;      ///< The raw JSON text of its messageContent ("" when it has none).
  std::string_view messageID;    ///< Its id.
  std::string_view fileName;     ///< Name of its signed output file(s), possibly empty.
  std::string_view outputDir;    ///< Directory of its signed output files, settled (see driver::entryOutputDir).
  bool expectedToFail = false;   ///< The signer should report an error.
  std::string_view description;  ///< Shown when it is expected to fail.
  const config::ResponsePaths* ignore = nullptr;  ///< Its own paths that the golden form ignores (none: null).
  const Expectations* expect = nullptr;  ///< What its answer must hold (none: null).
  std::chrono::milliseconds maxMs{0};    ///< The longest its answer may take (0: no limit).
  /// A later test of the run writes the same files (its id, or where file
  /// names ignore case the same id in another case): a ".received" file this
  /// test keeps will not hold its response when the run ends.
  bool filesRewrittenLater = false;
  /// With -correlate: the keys the run's tests have sent, this one's added
  /// once it is sent (null without -correlate).
  CorrelationBook* correlations = nullptr;
  /// Its signed outputs are verified against these authorities (-verify, its
  /// "verify"); null: not verified.
  const signatures::TrustAnchors* signingAnchors = nullptr;
  /// With verification: where its request holds the base64 document that a
  /// detached signature signs ("signedContent"; null: nowhere), or the file
  /// of that document ("signedContentFile"; "": none).
  const config::ResponsePath* signedContent = nullptr;
  std::string_view signedContentFile;
};

}  // namespace requests
