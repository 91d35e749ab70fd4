// The soak test's temporary directory.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace soak {

/// Makes a fresh directory "testar-soak.XXXXXX" in the system's temporary directory.
common::Result<std::filesystem::path> makeScratchDir();

/// Removes `path` and everything in it; failures are ignored.
void removeScratchDir(const std::filesystem::path& path);

}  // namespace soak
