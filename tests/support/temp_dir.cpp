/*
 * Creates a randomly named directory under the system's temporary path and deletes it with its
 * contents on destruction, and reads and writes whole files as bytes. The constructor either
 * leaves path_ naming a directory it has just created or aborts, so the destructor does not start
 * from one that was there before.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
  // A fresh name: one that no other directory has, created by us alone.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = parent / ("testar-" + std::to_string(random() % 1000000000000ull));
    std::error_code ec;
    // create_directory returns false for a name already taken, so an existing directory is passed
    // over and another number is tried.
    if (std::filesystem::create_directory(candidate, ec)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, ec);
      path_ = candidate;
      return;
    }
  }
  std::abort();
}

// `relative` must not be absolute, since operator/ would then discard path_.
std::string TempDir::file(const std::string& relative) const {
  const std::u8string joined =
      (path_ / std::filesystem::path(std::u8string(relative.begin(), relative.end())).make_preferred()).u8string();
  return std::string(joined.begin(), joined.end());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Undo read-only modes tests may have set, so removal can go through.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Symbolic links are left alone, because changing permissions through one would alter its
    // target, perhaps outside this directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void writeTextFile(const std::filesystem::path& path, const std::string& content) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  // Binary mode keeps line feeds as they are on Windows too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string readTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace testsupport
