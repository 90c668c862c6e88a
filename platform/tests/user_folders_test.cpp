/*
 * Checks how the base folder is picked from LOCALAPPDATA, XDG_DATA_HOME and HOME, and that the
 * product folder below it is created for its owner only or its failure reported. Each case sets
 * the environment for one scope, which restores the old values on leaving.
 */
#include "platform/user_folders.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

using testing::ScopedEnv;

TEST(UserFolders, BaseFolderFallsBackInOrder) {
  struct Case {
    const char *local, *xdg, *home;
    std::expected<std::filesystem::path, std::string> expected;
  };
  // An empty LOCALAPPDATA still counts as set and gives an empty path, while an empty
  // XDG_DATA_HOME is passed over in favour of HOME.
  const Case cases[] = {
      {"/l", "/x", "/h", std::filesystem::path("/l")},
      {"", "/x", "/h", std::filesystem::path("")},
      {nullptr, "/x", "/h", std::filesystem::path("/x")},
      {nullptr, "", "/h", std::filesystem::path("/h/.local/share")},
      {nullptr, nullptr, nullptr, std::unexpected(kMissingUserFolder)},
  };
  for (const Case& c : cases) {
    ScopedEnv local("LOCALAPPDATA", c.local), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(user_base_folder(), c.expected) << (c.local ? c.local : "(unset)");
  }
}

TEST(UserFolders, ProductFolderIsCreatedOrReported) {
  testing::TestFolder folder;
  {
    // Neither a nor b exists yet, so the missing parents have to be created as well.
    ScopedEnv local("LOCALAPPDATA", (folder.path() / "a" / "b").c_str());
    auto made = product_data_folder();
    ASSERT_TRUE(made);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a" / "b" / "Brennholt"));
    EXPECT_EQ(std::filesystem::status(*made).permissions() & std::filesystem::perms::mask, std::filesystem::perms(0700));
    // A folder that exists keeps its mode.
    std::filesystem::permissions(*made, std::filesystem::perms(0750));
    ASSERT_TRUE(product_data_folder());
    EXPECT_EQ(std::filesystem::status(*made).permissions() & std::filesystem::perms::mask, std::filesystem::perms(0750));
  }
  // A plain file in the folder's place blocks creation even for root, which permission bits would
  // not.
  std::ofstream(folder.path() / "file") << "x";
  ScopedEnv local("LOCALAPPDATA", (folder.path() / "file").c_str());
  auto blocked = product_data_folder();
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("cannot create Brennholt data directory: ")) << blocked.error();
}

TEST(UserFolders, ExecutablePathIsThisProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "brennholt_platform_tests");
}

}  // namespace
}  // namespace brennholt::platform
