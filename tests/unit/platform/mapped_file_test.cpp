// Mapping a file for reading in place.
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

// Writes files, maps them with MappedFile and compares the mapped bytes with what was written,
// then checks that a missing file or a directory gives an error result.
TEST(MappedFileTest, GivesTheWholeFileAndNothingMore) {
  testsupport::TempDir dir;
  // The size, 12305 bytes, is no multiple of 4096, so a length rounded up to whole pages would
  // show as extra bytes.
  std::string bytes(3 * 4096 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::string path = dir.file("signed \xc3\xa9.pdf");  // not ASCII: the Windows side widens it
  ASSERT_TRUE(platform::writeFile(path, bytes, 0644).ok());
  auto mapped = platform::MappedFile::open(path);
  ASSERT_TRUE(mapped.ok()) << mapped.message();
  EXPECT_EQ(mapped.value()->bytes(), bytes);

  // An empty file is a case of its own, since the system calls refuse to map zero bytes.
  ASSERT_TRUE(platform::writeFile(dir.file("empty"), "", 0644).ok());
  auto empty = platform::MappedFile::open(dir.file("empty"));
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_TRUE(empty.value()->bytes().empty());
}

TEST(MappedFileTest, AMissingFileOrADirectoryFailsNamingThePath) {
  testsupport::TempDir dir;
  auto missing = platform::MappedFile::open(dir.file("missing.pdf"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.kind(), common::ErrorKind::kNotFound);
  EXPECT_NE(missing.message().find(dir.file("missing.pdf")), std::string::npos) << missing.message();
  auto directory = platform::MappedFile::open(dir.path().string());
  EXPECT_FALSE(directory.ok());
}

}  // namespace
