// One test as the exchange takes it.
#pragma once

#include <string_view>

#include "config/ignore_paths.h"

namespace requests {

/// A catalogue entry, its output directory settled.
struct TestInput {
  std::string_view content;      ///< The raw JSON text of its messageContent ("" when it has none).
  std::string_view messageID;    ///< Its id.
  std::string_view fileName;     ///< Name of its signed output file(s), possibly empty.
  std::string_view outputDir;    ///< Directory of its signed output files, settled (see driver::entryOutputDir).
  bool expectedToFail = false;   ///< The signer should report an error.
  std::string_view description;  ///< Shown when it is expected to fail.
  const config::IgnorePaths* ignore = nullptr;  ///< Its own paths that the golden form ignores (none: null).
};

}  // namespace requests
