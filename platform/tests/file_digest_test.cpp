/*
 * Compares the SHA-256 text of small files with the known digests of "abc" and of empty input, and
 * checks the error texts for a missing file and for a folder.
 */
#include "platform/file_digest.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

TEST(FileDigest, KnownDigestsAndErrors) {
  testing::TestFolder folder;
  // The unnamed stream is destroyed at the end of the statement, which writes and closes the file
  // before it is hashed.
  std::ofstream(folder.path() / "abc") << "abc";
  EXPECT_EQ(sha256_file(folder.path() / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::ofstream(folder.path() / "empty");
  EXPECT_EQ(sha256_file(folder.path() / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  auto missing = sha256_file(folder.path() / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot open " + (folder.path() / "none").string() +
                                 " for integrity check: No such file or directory");
  auto directory = sha256_file(folder.path());
  ASSERT_FALSE(directory);
  EXPECT_TRUE(directory.error().starts_with("cannot read " + folder.path().string() + " for integrity check: "))
      << directory.error();
}

}  // namespace
}  // namespace brennholt::platform
