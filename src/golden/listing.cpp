/*
 * Gathers ids by a recursive walk that carries the directory to read alongside the id prefix for
 * it. Every level appends to one shared listing, so a directory that fails ends only its own
 * branch.
 */
#include "golden/listing.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace golden {
namespace {

void walk(const std::string& directory, const std::string& prefix, std::string_view suffix, bool top,
          GoldenListing& listing) {
  common::Result<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(directory);
  if (!entries.ok()) {
    // Only the top directory may be missing silently; a subdirectory gone since its parent was
    // listed is reported.
    if (!(top && entries.kind() == common::ErrorKind::kNotFound)) {
      listing.failures.push_back("Error listing golden files: " + entries.message());
    }
    return;
  }
  for (const platform::DirectoryEntry& entry : entries.value()) {
    if (entry.isDirectory) {
      walk(platform::joinPath(directory, entry.name), prefix + entry.name + "/", suffix, false, listing);
    } else if (std::string_view(entry.name).ends_with(suffix)) {
      // With prefix "a/" and suffix ".golden", "b.golden" keeps 8 - 7 = 1 character, giving "a/b".
      listing.ids.push_back(prefix + entry.name.substr(0, entry.name.size() - suffix.size()));
    }
  }
}

}  // namespace

GoldenListing listGoldenIds(const std::string& goldenDir, std::string_view suffix) {
  GoldenListing listing;
  walk(goldenDir, "", suffix, true, listing);
  return listing;
}

}  // namespace golden
