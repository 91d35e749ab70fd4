/*
 * Names grow by appending: id "a/b" under "g" gives "g/a/b.golden", then "g/a/b.golden.received".
 */
#include "golden/file_names.h"

#include "platform/paths.h"

namespace golden {

std::string goldenFileName(std::string_view messageID) { return std::string(messageID) + std::string(kGoldenSuffix); }

// Must stay in step with kReceivedSuffix, which spells out both endings together.
std::string receivedFileName(const std::string& goldenPath) { return goldenPath + ".received"; }

std::string goldenFilePath(const std::string& goldenDir, std::string_view messageID) {
  return platform::joinPath(goldenDir, goldenFileName(messageID));
}

}  // namespace golden
