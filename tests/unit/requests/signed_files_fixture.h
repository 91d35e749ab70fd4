// What the signed-file tests share: a temporary output directory, a detailed
// log in memory, and responses carrying signatures.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "json/value.h"
#include "logging/line_logger.h"
#include "requests/signed_files.h"
#include "support/capture.h"
#include "support/memory_sink.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace requests_test {

using requests::saveSignedFiles;

inline const std::string kSaved = "\u2705 Saved signed file: ";

/// A temporary output directory and a detailed log in memory.
class SignedFilesTest : public ::testing::Test {
 protected:
  /// Saves the response's files; how many could not be written.
  int save(const json::MaybeObject& response, const std::string& command,
           const std::string& reqType, const std::string& fileName = "",
           const std::string& messageID = "T1") {
    return saveSignedFiles(response, command, reqType, messageID, fileName, dir(), detailedLogger_).unwritten;
  }
  std::string dir() const { return temp_.path().string(); }
  std::string path(const std::string& name) const { return testsupport::nativePath(dir() + "/" + name); }
  std::vector<std::string> lines() const { return detailed_.lines(); }
  std::map<std::string, std::string> files() const { return testsupport::entriesUnder(temp_.path()); }

  testsupport::TempDir temp_;
  testsupport::MemorySink detailed_;
  logging::LineLogger detailedLogger_{detailed_};
};

/// A response holding `list` as its listOfSignatures, and the members of `more`.
inline json::Object withList(json::Array list, json::Object more = {}) {
  more["listOfSignatures"] = std::move(list);
  return more;
}

inline json::Object withSignature(std::string signature, json::Object more = {}) {
  more["signature"] = std::move(signature);
  return more;
}

}  // namespace requests_test
