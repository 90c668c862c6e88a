/*
 * Exercises the atomic write in a scratch folder, checking both the outcome and what is left on
 * disk. Each test counts the folder's entries at its end, which is how a forgotten temporary would
 * show.
 */
#include "platform/atomic_file.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AtomicFile, ReplacesTheFileWholeAndLeavesNoTemporary) {
  testing::TestFolder folder;
  const auto path = folder.path() / "ui_settings.json";
  ASSERT_TRUE(write_file_atomically(path, "first", "ui_settings.tmp"));
  // The same temporary name serves again, this time with a file already under the final name.
  ASSERT_TRUE(write_file_atomically(path, "second", "ui_settings.tmp"));
  EXPECT_EQ(read(path), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(AtomicFile, ReportsTheStageThatFailed) {
  testing::TestFolder folder;
  // The parent folder does not exist, so the temporary beside the target cannot be created and the
  // write stage fails.
  auto missing_folder = write_file_atomically(folder.path() / "none" / "a.json", "x", "a.tmp");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().stage, AtomicWriteError::Stage::write);

  // A folder in the way of the final name: the rename fails and the temporary is removed.
  std::filesystem::create_directories(folder.path() / "taken" / "inside");
  auto blocked = write_file_atomically(folder.path() / "taken", "x", "taken.tmp");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().stage, AtomicWriteError::Stage::publish);
  EXPECT_FALSE(blocked.error().message.empty());
  // The one entry is "taken" itself; the iterator does not descend to "inside".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace brennholt::platform
