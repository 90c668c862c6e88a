/*
 * Exercises reading, atomic replacing, and fresh and new writing against real entries in a
 * temporary folder: plain files, links, pipes, folders and the leftovers of killed saves. Tests
 * act in one folder and keep a second one whose file serves as a link target; its content is read
 * back afterwards to show that nothing went through the link. The helpers read and list with the
 * standard library alone, so a fault in the functions under test cannot hide itself.
 */
#include "platform/regular_file.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/tests/intruders.hpp"
#include "platform/tests/killed_save.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and the next
// line of a test already sees the bytes.
void write(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no fixed order; sorting lets tests compare whole
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Goes by the prefix alone, so it counts temporaries of dead and living writers alike.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const std::string& name : names_in(folder))
    if (name.starts_with(kTemporaryPrefix)) names.push_back(name);
  return names;
}

using testing::Intruder;
using testing::is_plain_file;
using testing::kIntruders;

void place(Intruder intruder, const fs::path& path, const fs::path& outside) {
  testing::place_intruder(intruder, path, outside);
}

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to come first: an output stream creates no folders, and write() would fail
    // without a word.
    fs::create_directory(outside_folder.path() / "keep");
    write(outside(), "outside");
  }
  fs::path outside() const { return outside_folder.path() / "keep" / "theirs.txt"; }

  testing::TestFolder folder, outside_folder;
};

TEST_F(RegularFileTest, ReadsOnlyRegularFilesAndAnswersAtOnceForAnythingElse) {
  const fs::path file = folder.path() / "ui_settings.json";
  write(file, "abc");
  EXPECT_EQ(read_regular_file(file), "abc");
  // The limit is inclusive: three bytes pass a limit of 3 and are refused at 2.
  EXPECT_EQ(read_regular_file(file, 3), "abc");
  auto large = read_regular_file(file, 2);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().kind, FileReadError::Kind::too_large);
  EXPECT_EQ(read_regular_file(folder.path() / "none").error().kind, FileReadError::Kind::missing);

  const struct {
    Intruder intruder;
    std::string message;
  } cases[] = {
      {Intruder::link, "not a regular file (a symbolic link)"},
      {Intruder::dangling_link, "not a regular file (a symbolic link)"},
      {Intruder::folder, "not a regular file (a folder)"},
      {Intruder::pipe, "not a regular file (a named pipe)"},
  };
  for (const auto& c : cases) {
    const fs::path path = folder.path() / ("entry" + std::to_string(static_cast<int>(c.intruder)));
    place(c.intruder, path, outside());
    // This has to hold for the dangling link too, so it asks about the entry itself; fs::exists
    // would follow the link and say no.
    EXPECT_TRUE(entry_exists(path));
    // Opening a named pipe for reading can block until a writer comes, so the time is checked as
    // well as the answer.
    const auto started = std::chrono::steady_clock::now();
    auto answer = read_regular_file(path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.message;
    ASSERT_FALSE(answer) << c.message;
    EXPECT_EQ(answer.error().kind, FileReadError::Kind::not_regular);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(RegularFileTest, PublishingReplacesWhateverStandsThereAndNeverWritesThroughALink) {
  const fs::path path = folder.path() / "ui_settings.json";
  ASSERT_TRUE(write_file_atomically(path, "first"));
  ASSERT_TRUE(write_file_atomically(path, "second"));
  EXPECT_EQ(read(path), "second");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ui_settings.json"});

  for (const Intruder intruder : kIntruders) {
    const fs::path target = folder.path() / ("target" + std::to_string(static_cast<int>(intruder)));
    place(intruder, target, outside());
    auto written = write_file_atomically(target, "ours");
    // A file cannot be renamed over a folder, so this save gets as far as publishing and fails
    // there, with the folder's content still in place.
    if (intruder == Intruder::folder) {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().stage, AtomicWriteError::Stage::publish);
      EXPECT_TRUE(fs::is_directory(target / "inside"));
    } else {
      ASSERT_TRUE(written) << written.error().message;
      EXPECT_TRUE(is_plain_file(target));
      EXPECT_EQ(read(target), "ours");
    }
    EXPECT_EQ(read(outside()), "outside");
    EXPECT_TRUE(temporaries_in(folder.path()).empty()) << "a failed publish removes its temporary";
  }

  auto missing_folder = write_file_atomically(folder.path() / "none" / "a.json", "x");
  ASSERT_FALSE(missing_folder);
  // With no parent folder there is nowhere to put the temporary, so the failure belongs to the
  // write stage, before any publishing.
  EXPECT_EQ(missing_folder.error().stage, AtomicWriteError::Stage::write);
}

TEST_F(RegularFileTest, AReplacedFileKeepsItsPermissionsAndANewOneTakesTheUsualMode) {
  // Uses symlink_status so that a link left in place would show its own mode and not that of its
  // target.
  const auto mode_of = [](const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; };
  // The mask can be read only by setting it, so it is put back at once. A mask of 022, for
  // example, makes the usual mode 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const auto usual = static_cast<fs::perms>(0666 & ~mask);

  // The replaced file's bits, but always the owner's read and write: a file saved over one its
  // owner could not read stays loadable. (Modes, not reads: the tests may run as root.)
  const struct {
    // The expected mode is before | 0600, so 0444 gives 0644 and 0070 gives 0670. The umask takes
    // no part: 0670 keeps its group write bit even under a mask of 022.
    fs::perms before, after;
  } cases[] = {{fs::perms(0600), fs::perms(0600)}, {fs::perms(0640), fs::perms(0640)}, {fs::perms(0755), fs::perms(0755)},
               {fs::perms(0444), fs::perms(0644)}, {fs::perms(0000), fs::perms(0600)}, {fs::perms(0070), fs::perms(0670)}};
  const fs::path path = folder.path() / "export.dxf";
  ASSERT_TRUE(write_file_atomically(path, "first"));
  EXPECT_EQ(mode_of(path), usual);
  for (const auto& [before, after] : cases) {
    fs::permissions(path, before);
    ASSERT_TRUE(write_file_atomically(path, "again"));
    EXPECT_EQ(mode_of(path), after) << static_cast<int>(before);
  }

  // A fresh copy that is to be renamed over a file takes that file's mode the same way.
  const fs::path fresh = folder.path() / "export.new";
  for (const auto& [before, after] : cases) {
    fs::permissions(path, before);
    // The third argument only lends its mode. From the second round on, the fresh file still has
    // the mode of the round before, which must not carry over: it stands at 0600 when 0640 is
    // expected.
    ASSERT_TRUE(write_fresh_file(fresh, "copy", path));
    EXPECT_EQ(mode_of(fresh), after) << static_cast<int>(before);
  }
  // With no file to take the mode from, the usual one applies, although the file being replaced
  // still has 0670 from the last round.
  ASSERT_TRUE(write_fresh_file(fresh, "copy", folder.path() / "none"));
  EXPECT_EQ(mode_of(fresh), usual);

  // A link in the file's place is replaced by a file of the usual mode, whatever it points at.
  fs::permissions(outside(), fs::perms(0600));
  const fs::path linked = folder.path() / "linked.json";
  fs::create_symlink(outside(), linked);
  ASSERT_TRUE(write_file_atomically(linked, "ours"));
  EXPECT_TRUE(is_plain_file(linked));
  EXPECT_EQ(mode_of(linked), usual);
  EXPECT_EQ(mode_of(outside()), fs::perms(0600));
}

TEST_F(RegularFileTest, AFreshFileReplacesLinksAndPipesButNotAFolder) {
  for (const Intruder intruder : kIntruders) {
    const fs::path path = folder.path() / ("neon.new" + std::to_string(static_cast<int>(intruder)));
    place(intruder, path, outside());
    auto written = write_fresh_file(path, "library");
    if (intruder == Intruder::folder) {
      ASSERT_FALSE(written);
      // The error is plain text here, in the same words that reading a folder gives, while an
      // atomic write reports a stage and a message.
      EXPECT_EQ(written.error(), "not a regular file (a folder)");
    } else {
      ASSERT_TRUE(written) << written.error();
      EXPECT_TRUE(is_plain_file(path));
      EXPECT_EQ(read(path), "library");
    }
    EXPECT_EQ(read(outside()), "outside");
  }
  // A new file never replaces anything, a link least of all.
  const fs::path link = folder.path() / "input.json";
  fs::create_symlink(outside(), link);
  EXPECT_FALSE(write_new_file(link, "x"));
  EXPECT_EQ(read(outside()), "outside");
}

TEST_F(RegularFileTest, AKilledSaveLeavesNothingAfterTheNextSaveOfTheNameOrTheNextStart) {
  const fs::path path = folder.path() / "sign.stl";
  write(path, "old");
  ASSERT_TRUE(testing::killed_before_publish([&] { (void)write_file_atomically(path, "half"); }));
  ASSERT_TRUE(testing::killed_before_publish([&] { (void)write_file_atomically(folder.path() / "other.stl", "x"); }));
  // Both killed saves must have left a temporary behind, or the clean-up checks below would prove
  // nothing.
  ASSERT_EQ(temporaries_in(folder.path()).size(), 2u);
  EXPECT_EQ(read(path), "old");
  // Temporaries of a live writer, or of another program, stay.
  const std::string live = std::string(kTemporaryPrefix) + "1-abcdef-sign.stl";
  // A save leaves a temporary with this process's id alone, since it may still be in use, but the
  // clean-up at start removes it.
  const std::string own = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-abcdef-sign.stl";
  const std::string foreign = ".sign.stl.tmp.a1b2c3";
  for (const std::string& name : {live, own, foreign}) write(folder.path() / name, "keep");

  ASSERT_TRUE(write_file_atomically(path, "new"));
  EXPECT_EQ(read(path), "new");
  const std::vector<std::string> kept = temporaries_in(folder.path());
  // Four prefixed files stood here before the save. It removed only the dead writer's for
  // sign.stl, which leaves live, own and the one for other.stl; the clean-up below then takes the
  // last two and returns 2.
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& name) { return name.ends_with("-other.stl"); }), 1);

  // At start the folder is cleared of every writer that is gone, and of this process's own.
  EXPECT_EQ(remove_leftover_temporaries(folder.path()), 2u);
  EXPECT_EQ(temporaries_in(folder.path()), std::vector<std::string>{live});
  EXPECT_TRUE(fs::exists(folder.path() / foreign));
}

TEST_F(RegularFileTest, TemporariesOfLongNamesStillFitAndAreFound) {
  // 125 letters of two bytes and ".stl" make 254 bytes, one below the usual limit of 255 for a
  // file name. A prefix and a process id no longer fit in front of the whole name, so the
  // temporary needs a shorter one that the next save still recognises.
  std::string name;
  while (name.size() < 250) name += "\u0456";  // two bytes each
  name += ".stl";
  const fs::path path = folder.path() / name;
  ASSERT_TRUE(testing::killed_before_publish([&] { (void)write_file_atomically(path, "half"); }));
  ASSERT_EQ(temporaries_in(folder.path()).size(), 1u);
  ASSERT_TRUE(write_file_atomically(path, "whole"));
  EXPECT_TRUE(temporaries_in(folder.path()).empty());
  EXPECT_EQ(read(path), "whole");
}

}  // namespace
}  // namespace brennholt::platform
