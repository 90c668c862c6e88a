/*
 * Tests how the add-in folder is replaced and what remains when a step fails. The install stages
 * the payload as "new" in a temporary folder beside the executable, moves an existing add-in there
 * as "previous", then moves "new" into place. Tests break one step by replacing the system's move
 * or write_file function, then check three things: the returned state, which payload sits at the
 * destination, and whether a staging folder is left over.
 */
#include "corel/installer/modern_install.hpp"

#include <gtest/gtest.h>

#include "corel/installer/addon_payload.hpp"
#include "corel/installer/discovery.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using testing::write_bytes;

// The payload's contents depend on this line, so checking a folder against kLine or
// "exe=/old/place" tells a new add-in from an old one.
constexpr std::string_view kLine = "exe=/opt/brennholt/velmora_desktop";

struct ModernFixture : ::testing::Test {
  testing::FakeMachine machine;
  // Built from `machine`, so it must stay declared after it. Tests replace its function members to
  // inject failures.
  InstallerSystem system = machine.system();
  InstallTarget target;

  // Expects exactly one target on the machine, so it can't be called for a second installation in
  // the same test.
  InstallTarget add_target(ExeArch arch, std::uint32_t major) {
    machine.add_exe(machine.program_files / "Corel" / "Suite" / (arch == ExeArch::x64 ? "Programs64" : "Programs"), arch, major);
    const auto targets = scan_corel_installations(system);
    EXPECT_EQ(targets.size(), 1u);
    return targets.at(0);
  }
  void SetUp() override { target = add_target(ExeArch::x64, 24); }

  // Folders other than Addons that an install left beside the executable.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(target.exe.parent_path()))
      if (entry.path().filename().string().starts_with(".brennholt-install-")) found.push_back(entry.path());
    return found;
  }
  // Writes a complete payload that differs only in its line, so the install sees its own older
  // add-in with no foreign files.
  void write_old_payload() {
    for (const auto& entry : addon_payload(target.arch, "exe=/old/place")) write_bytes(target.destination / entry.name, entry.bytes);
  }
  // Fails the move of `name` (the last component of its source) with `error`.
  void fail_move_of(std::string name, int error) {
    // Captures by value, because the lambda outlives this call. Every other move still goes
    // through rename_path, so the install runs normally up to the chosen step.
    system.move = [name, error](const fs::path& from, const fs::path& to) {
      if (from.filename() == name) return std::error_code(error, std::generic_category());
      return rename_path(from, to);
    };
  }
};

TEST_F(ModernFixture, FirstInstallCreatesAddonsAndLeavesNoStaging) {
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::installed);
  EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x64, kLine));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModernFixture, ReinstallOverAnOlderPayloadRemovesTheBackup) {
  write_old_payload();
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::installed);
  EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x64, kLine));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModernFixture, AnOldFolderWithAForeignFileIsKeptAsBackup) {
  write_old_payload();
  // One file that isn't part of the payload is enough to keep the backup. The install still
  // succeeds, but reports installed_backup and leaves the old folder as "previous".
  write_bytes(target.destination / "notes.log", "someone's log");
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::installed_backup);
  EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x64, kLine));
  const auto kept = leftovers();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(fs::exists(kept[0] / "previous" / "notes.log"));
}

TEST_F(ModernFixture, ABusyOldFolderStaysInPlace) {
  write_old_payload();
  // Brennholt0153 is the source name when the old add-in is moved aside, so this fails the first
  // move, before the destination has changed.
  fail_move_of("Brennholt0153", EBUSY);
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::files_busy);
  EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x64, "exe=/old/place"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModernFixture, AFailedSwapPutsTheOldFolderBack) {
  write_old_payload();
  // By the time "new" is moved, the old folder is already set aside. Only this move fails, so
  // moving "previous" back works and the old payload must be at the destination again.
  fail_move_of("new", EACCES);
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::write_failed);
  EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x64, "exe=/old/place"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModernFixture, AFailedRestoreKeepsTheBackupForTheUser) {
  write_old_payload();
  system.move = [](const fs::path& from, const fs::path& to) {
    // Both the swap and the way back fail. The staging folder then holds the only copy of the old
    // add-in, so it must not be cleaned up.
    if (from.filename() == "new" || from.filename() == "previous") return std::error_code(EIO, std::generic_category());
    return rename_path(from, to);
  };
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::rollback_failed);
  const auto kept = leftovers();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(addon_payload_state(kept[0] / "previous", ExeArch::x64, "exe=/old/place"));
}

TEST_F(ModernFixture, AFileThatCannotBeWrittenLeavesTheOldAddinUntouched) {
  write_old_payload();
  // The error code picks the state: ETXTBSY means that a file is in use, while ENOSPC is a plain
  // write failure. Each pass relies on the one before having left the old payload intact.
  for (const auto& [error, state] : {std::pair{ETXTBSY, InstallState::files_busy}, std::pair{ENOSPC, InstallState::write_failed}}) {
    system.write_file = [error](const fs::path& path, std::string_view bytes) {
      // Fails one file of the new payload while it is being staged. The old folder hasn't been
      // moved at that point, so there is nothing to roll back, only staging to remove.
      if (path.filename() == "UserUI.xslt") return std::error_code(error, std::generic_category());
      return write_new_file(path, bytes);
    };
    EXPECT_EQ(install_modern_addon(target, kLine, system), state);
    EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x64, "exe=/old/place"));
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(ModernFixture, RunningOrUnsafeTargetsAreNotTouched) {
  // std::nullopt stands for a process list that couldn't be obtained. The install then assumes
  // that CorelDRAW runs and changes nothing.
  machine.processes = std::nullopt;
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::running);
  // An empty list clears the running state, so the next install gets as far as the folder check
  // and returns unsafe.
  machine.processes = std::vector<platform::ProcessImage>{};
  machine.open_to_users.insert(target.exe.parent_path());
  EXPECT_EQ(install_modern_addon(target, kLine, machine.system()), InstallState::unsafe);
  EXPECT_FALSE(fs::exists(target.destination));
  EXPECT_TRUE(leftovers().empty());
}

// Stands outside the fixture, whose SetUp has already added an x64 executable; here the x86 one
// must be the only target.
TEST(ModernInstall, AnX86TargetGetsThe32BitLibrary) {
  testing::FakeMachine machine;
  machine.add_exe(machine.program_files_x86 / "Corel" / "Suite" / "Programs", ExeArch::x86, 17);
  const auto system = machine.system();
  const auto target = scan_corel_installations(system).at(0);
  EXPECT_EQ(install_modern_addon(target, kLine, system), InstallState::installed);
  EXPECT_TRUE(addon_payload_state(target.destination, ExeArch::x86, kLine));
  // The line is the same in both checks, so only the architecture can make this one fail.
  EXPECT_FALSE(addon_payload_state(target.destination, ExeArch::x64, kLine));
}

}  // namespace
}  // namespace brennholt::corel
