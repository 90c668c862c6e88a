/*
 * Runs the checks that guard an installation against tables of accepted and refused inputs: who
 * may change a file, which server command belongs to an executable, whether CorelDRAW runs, and
 * whether a path is protected. Most tables hand plain values straight to the judging functions.
 * The other steps set up a FakeMachine first and pass its system() to the code under test. The
 * path test also needs real folders, a file and a link on disk.
 */
#include "corel/installer/safety_checks.hpp"

#include <gtest/gtest.h>

#include "corel/installer/running_check.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using platform::AccessEntry;
using platform::FileSecurity;

TEST(ProtectedAcl, AcceptsOnlyWhatSystemAndAdministratorsMayChange) {
  constexpr const char* kUsers = platform::kUsersSid;
  constexpr const char* kCreator = platform::kCreatorOwnerSid;
  struct Case {
    const char* what;
    std::optional<std::string> owner;
    std::vector<AccessEntry> entries;
    bool protected_;
  };
  // An entry reads type, flags, access, account. CREATOR OWNER with full access passes with flags
  // 0x08 | 0x02 = 0x0A, where the entry only serves inheritance, and fails with 0x02, where it
  // also applies to the folder. An entry of type 2 fails even with access 0, so it is not skipped
  // as harmless. The rows with an empty list fail through their owner alone.
  const Case cases[] = {
      {"read for Users", platform::kAdministratorsSid, {{0, 0, platform::kReadExecuteAccess, kUsers}}, true},
      {"one write bit for Users", platform::kAdministratorsSid, {{0, 0, 0x00000002, kUsers}}, false},
      {"generic write for Users", platform::kAdministratorsSid, {{0, 0, 0x40000000, kUsers}}, false},
      {"delete for Users", platform::kAdministratorsSid, {{0, 0, 0x00010000, kUsers}}, false},
      {"denied write for Users", platform::kAdministratorsSid, {{1, 0, 0x500D0156, kUsers}}, true},
      {"full for TrustedInstaller", platform::kTrustedInstallerSid, {{0, 0, platform::kFullAccess, platform::kTrustedInstallerSid}}, true},
      {"CREATOR OWNER inherit-only", platform::kLocalSystemSid, {{0, 0x08 | 0x02, platform::kFullAccess, kCreator}}, true},
      {"CREATOR OWNER on the folder itself", platform::kLocalSystemSid, {{0, 0x02, platform::kFullAccess, kCreator}}, false},
      {"owned by a user", "S-1-5-21-1-2-3-1001", {}, false},
      {"owned by CREATOR OWNER", kCreator, {}, false},
      {"no owner", std::nullopt, {}, false},
      {"audit entry", platform::kAdministratorsSid, {{2, 0, 0, kUsers}}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(security_is_protected(FileSecurity{c.owner, c.entries}), c.protected_) << c.what;
  // No list is not the same as an empty list: Windows grants everyone full access to an object
  // without one, so a good owner cannot make up for it.
  EXPECT_FALSE(security_is_protected(FileSecurity{platform::kAdministratorsSid, std::nullopt})) << "no access list";
}

TEST(LocalServer, MatchesTheExecutableWithAutomationSwitchesOnly) {
  const fs::path exe = "C:\\Program Files (x86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe";
  struct Case {
    std::string command;
    bool matches;
  };
  // Letter case, slash direction, extra blanks and the switch mark (/ or -) make no difference.
  // The third row has no quotes, so its path must match whole despite the blanks in it. One
  // unknown switch is enough to refuse a command that also carries a known one.
  const Case cases[] = {
      {"\"" + exe.string() + "\" /Automation", true},
      {"  \"" + exe.string() + "\"   -EMBEDDING  /automation ", true},
      {exe.string(), true},
      {"\"C:/PROGRAM FILES (X86)/corel/CorelDRAW Graphics Suite 13/Programs/CORELDRW.EXE\" /Automation", true},
      {"\"" + exe.string() + "\" /Automation /safe", false},
      {"\"" + exe.string() + "\" Automation", false},
      {"\"C:\\Other\\CorelDRW.exe\" /Automation", false},
      {"\"C:\\Program Files (x86)\\Corel\\CorelDRW\" /Automation", false},
  };
  for (const auto& c : cases) EXPECT_EQ(local_server_matches_exe(c.command, exe), c.matches) << c.command;
}

TEST(RunningCheck, FailsClosed) {
  const InstallTarget target{"", "/pf/Corel/X7/Programs64/CorelDRW.exe", {}, 17, ExeArch::x64, true};
  struct Case {
    const char* what;
    RunningSnapshot snapshot;
    bool running;
  };
  // Doubt counts as running. In the last row the readable path belongs to another installation,
  // yet the single unreadable one decides. CorelDRW64 in the target's folder counts as the target,
  // although the target names CorelDRW.exe.
  const Case cases[] = {
      {"no process list", {false, {}}, true},
      {"nothing running", {true, {}}, false},
      {"another CorelDRAW", {true, {"\\pf\\corel\\x8\\programs64\\coreldrw.exe"}}, false},
      {"this one as CorelDRW64", {true, {"\\pf\\corel\\x7\\programs64\\coreldrw64.exe"}}, true},
      {"one unreadable path", {true, {"\\pf\\corel\\x8\\programs64\\coreldrw.exe", std::nullopt}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(corel_running_at(c.snapshot, target), c.running) << c.what;

  testing::FakeMachine machine;
  machine.processes = std::nullopt;
  // The inner call takes the snapshot from the system and the outer one, an overload of the same
  // name, compares it with the target.
  EXPECT_TRUE(corel_running_at(corel_running_at(machine.system()), target)) << "unreadable process list";
  machine.processes = std::vector<platform::ProcessImage>{{"CORELDRW.EXE", "/pf/Corel/X7/Programs64/CorelDRW.exe"}};
  EXPECT_TRUE(corel_running_at(corel_running_at(machine.system()), target));
}

TEST(ProtectedPath, MissingIsCreatableButLinksAndWrongKindsAreNot) {
  testing::FakeMachine machine;
  const auto system = machine.system();
  const fs::path folder = machine.program_files / "Corel";
  fs::create_directories(folder);
  testing::write_bytes(folder / "file", "x");
  // The link leads to a folder that passes by itself, so its refusal below can only come from its
  // being a link.
  fs::create_directory_symlink(folder, machine.program_files / "link");
  EXPECT_TRUE(is_protected_path(folder / "missing", true, system));
  EXPECT_TRUE(is_protected_path(folder, true, system));
  EXPECT_FALSE(is_protected_path(folder, false, system));
  EXPECT_FALSE(is_protected_path(folder / "file", true, system));
  EXPECT_TRUE(is_protected_path(folder / "file", false, system));
  EXPECT_FALSE(is_protected_path(machine.program_files / "link", true, system));
  // The same folder passed above; only its access changes here, which ties the refusal to that.
  machine.open_to_users.insert(folder);
  EXPECT_FALSE(is_protected_path(folder, true, machine.system()));
}

}  // namespace
}  // namespace brennholt::corel
