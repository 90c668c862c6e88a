/*
 * Checks on a real file system that private folders are fresh and closed to other users, and that
 * removing, listing and reading below a folder do not follow symbolic links. The link tests share
 * LinkedTree, whose run folder contains links to a folder and a file beside it.
 */
#include "platform/private_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

namespace fs = std::filesystem;

// The same prefix gives two different names, so two runs cannot share a folder. A missing parent
// is an error and is not created.
TEST(PrivateFolder, IsFreshAndOnlyTheOwnersEach) {
  brennholt::testing::TestFolder parent;
  auto first = make_private_folder(parent.path(), "run_1-");
  auto second = make_private_folder(parent.path(), "run_1-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(first->filename().string().starts_with("run_1-"));
  struct stat info {};
  ASSERT_EQ(::stat(first->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(make_private_folder(parent.path() / "missing", "x-"));
}

// A run folder holding links to a folder and a file outside it, and a nested tree.
struct LinkedTree {
  // The two paths below are built from this folder, so it has to be declared before them.
  brennholt::testing::TestFolder root;
  fs::path run = root.path() / "run";
  fs::path outside = root.path() / "outside";

  LinkedTree() {
    fs::create_directories(run / "output" / "sols_a");
    fs::create_directories(outside);
    std::ofstream(outside / "keep.svg") << "outside";
    std::ofstream(run / "output" / "final_a.svg") << "final";
    std::ofstream(run / "output" / "sols_a" / "1.svg") << "one";
    fs::create_directory_symlink(outside, run / "output" / "linked_folder");
    fs::create_symlink(outside / "keep.svg", run / "output" / "linked.svg");
  }
};

TEST(PrivateFolder, RemovalDeletesLinksNotWhatTheyPointAt) {
  LinkedTree tree;
  ASSERT_TRUE(remove_folder_tree(tree.run));
  // symlink_status looks at the name itself, so a dangling link left in its place would be noticed
  // too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree.run)));
  EXPECT_TRUE(fs::exists(tree.outside / "keep.svg"));
  EXPECT_FALSE(remove_folder_tree(tree.run));  // already gone
}

TEST(PrivateFolder, ListingAndReadingNeverFollowLinks) {
  LinkedTree tree;
  std::vector<std::string> listed;
  for (const auto& file : list_files_below(tree.run)) listed.push_back(file.relative.string());
  // Sorted so that the comparison does not depend on the order in which the folders are walked.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"output/final_a.svg", "output/sols_a/1.svg"}));
  EXPECT_EQ(regular_file_names(tree.run / "output"), std::vector<std::string>{"final_a.svg"});

  EXPECT_EQ(read_file_below(tree.run, "output/sols_a/1.svg"), "one");
  EXPECT_FALSE(read_file_below(tree.run, "output/linked.svg"));
  EXPECT_FALSE(read_file_below(tree.run, "output/linked_folder/keep.svg"));
  // Refused for its ".." although the path leads back to a file that exists inside the folder.
  EXPECT_FALSE(read_file_below(tree.run, "output/../output/final_a.svg"));
  EXPECT_FALSE(read_file_below(tree.run, "output"));
}

TEST(PrivateFolder, ReadsFilesWholeWhateverTheirSize) {
  brennholt::testing::TestFolder folder;
  std::string large(300'000, 'x');
  // Sets a letter at every 997th byte: a at 0, j at 997, s at 1994. The marks fall at shifting
  // offsets within any power-of-two block, so a block lost, repeated or swapped while reading
  // would show.
  for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
  std::ofstream(folder.path() / "large.json", std::ios::binary) << large;
  std::ofstream(folder.path() / "empty.json").flush();
  EXPECT_EQ(read_file_below(folder.path(), "large.json"), large);
  // An empty file is a successful read of no bytes, which differs from the missing result of a
  // refused one.
  EXPECT_EQ(read_file_below(folder.path(), "empty.json"), "");
}

}  // namespace
}  // namespace brennholt::platform
