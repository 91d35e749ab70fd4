// How golden files are named: a test's golden file is its id with ".golden"
// in the golden directory (an id with slashes lives in subdirectories), and
// the response that differed from it, or had none, is kept beside it with
// ".received" after that.
#pragma once

#include <string>
#include <string_view>

namespace golden {

/// What every golden file's name ends with.
inline constexpr std::string_view kGoldenSuffix = ".golden";
/// What every kept response's name ends with.
inline constexpr std::string_view kReceivedSuffix = ".golden.received";

/// messageID + ".golden".
std::string goldenFileName(std::string_view messageID);

/// Where a response that differs from the golden file at `goldenPath` is kept:
/// the same path with ".received" appended.
std::string receivedFileName(const std::string& goldenPath);

/// `goldenDir` joined with goldenFileName(messageID), cleaned lexically.
std::string goldenFilePath(const std::string& goldenDir, std::string_view messageID);

}  // namespace golden
