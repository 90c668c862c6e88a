/*
 * Builds installations on a fake machine, scans it and checks which targets come back, in what
 * order, with what destination and whether they are marked safe. A scan reads the machine as it is
 * at that moment, so a test can change the registry or an access list and scan again. Being listed
 * and being safe are separate results: an unsafe installation still appears.
 */
#include "corel/installer/discovery.hpp"

#include <gtest/gtest.h>

#include "corel/installer/target_path.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeMachine;
using testing::RegistryHive;
using testing::RegistryView;

// These must be well-formed ids, 38 characters with the braces, because the check for version 13
// refuses a registration whose class id has another shape.
constexpr const char* kClassId13 = "{7A3A8D2B-2F3C-4B1E-9A11-0C5D3E4F5A13}";
constexpr const char* kClassId17 = "{7A3A8D2B-2F3C-4B1E-9A11-0C5D3E4F5A17}";

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(Discovery, AnInstallationFoundThreeWaysIsListedOnce) {
  FakeMachine machine;
  const fs::path suite = machine.program_files / "Corel" / "CorelDRAW Graphics Suite X7";
  const fs::path exe = machine.add_exe(suite / "Programs64", ExeArch::x64, 17);
  // Joining an empty name adds a trailing separator, so the location is quoted and ends in a
  // slash. The scan has to reduce it to the same folder that the class registration and the
  // program folder lead to.
  machine.add_uninstall_entry(RegistryView::bits64, "{X7}", "CorelDRAW Graphics Suite X7 (64-Bit)", quoted(suite / ""));
  machine.register_class(RegistryView::bits64, 17, kClassId17, quoted(exe) + " /Automation");
  const auto targets = scan_corel_installations(machine.system());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].exe, exe);
  EXPECT_EQ(targets[0].id, target_id(exe));
  EXPECT_EQ(targets[0].major, 17u);
  EXPECT_EQ(targets[0].arch, ExeArch::x64);
  EXPECT_EQ(targets[0].destination, suite / "Programs64" / "Addons" / "Brennholt0153");
  EXPECT_TRUE(targets[0].safe);
}

// Nothing is registered here, so the installations are found through the Corel folder below the
// program folder alone.
TEST(Discovery, OneExecutablePerFolderAndOnlyX3OrX7AndLater) {
  FakeMachine machine;
  const fs::path corel = machine.program_files / "Corel";
  // Both executables in one folder: CorelDRW.exe decides, even when it is unreadable.
  const fs::path both = machine.add_exe(corel / "Suite 2019" / "Programs64", ExeArch::x64, 21);
  machine.add_exe(corel / "Suite 2019" / "Programs64", ExeArch::x64, 21, "CorelDRW64.exe");
  testing::write_bytes(corel / "Broken" / "Programs64" / "CorelDRW.exe", "MZ not really");
  machine.add_exe(corel / "Broken" / "Programs64", ExeArch::x64, 22, "CorelDRW64.exe");
  // Gives the folders X4, X5 and X6, since 14 - 10 is 4; these versions are not supported and must
  // not be listed.
  for (const std::uint32_t major : {14u, 15u, 16u}) machine.add_exe(corel / ("X" + std::to_string(major - 10)) / "Programs", ExeArch::x86, major);
  // Version 13 is accepted as an x86 program only, so this x64 one is left out, as is version 12
  // below.
  machine.add_exe(corel / "X3 64" / "Programs64", ExeArch::x64, 13);
  machine.add_exe(corel / "Old" / "Programs", ExeArch::x86, 12);
  const auto targets = scan_corel_installations(machine.system());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].exe, both);
}

TEST(Discovery, OrdersByMajorThenX64First) {
  FakeMachine machine;
  // The x86 program is added before the x64 one of the same version, so the expected order cannot
  // come from the order of creation.
  const fs::path x86 = machine.add_exe(machine.program_files_x86 / "Corel" / "Suite 2022" / "Programs", ExeArch::x86, 24);
  const fs::path x64 = machine.add_exe(machine.program_files / "Corel" / "Suite 2022" / "Programs64", ExeArch::x64, 24);
  const fs::path x7 = machine.add_exe(machine.program_files / "Corel" / "Suite X7" / "Programs64", ExeArch::x64, 17);
  const fs::path x3 = machine.add_exe(machine.program_files_x86 / "Corel" / "Suite 13" / "Programs", ExeArch::x86, 13);
  const auto targets = scan_corel_installations(machine.system());
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[0].exe, x64);
  EXPECT_EQ(targets[1].exe, x86);
  EXPECT_EQ(targets[2].exe, x7);
  EXPECT_EQ(targets[3].exe, x3);
  // Version 13 gets a single project file under Draw/GMS, where later versions get an add-in
  // folder. The path is worked out even though neither folder exists yet.
  EXPECT_EQ(targets[3].destination, machine.program_files_x86 / "Corel" / "Suite 13" / "Draw" / "GMS" / "Brennholt.gms");
}

// Three installations fail for different reasons: one lies outside the program folders, one is
// reached through a link, and one sits in a folder that Users may change.
TEST(Discovery, ExecutablesThatCouldBeTamperedWithAreUnsafe) {
  FakeMachine machine;
  const fs::path elsewhere = machine.home.path() / "D" / "Corel Suite";
  machine.add_exe(elsewhere / "Programs64", ExeArch::x64, 25);
  machine.add_uninstall_entry(RegistryView::bits64, "{outside}", "CorelDRAW 2024", elsewhere.string());
  // A suite folder in the program folder that is a link to a folder outside it.
  const fs::path real = machine.home.path() / "Real";
  machine.add_exe(real / "Programs64", ExeArch::x64, 26);
  fs::create_directories(machine.program_files / "Corel");
  fs::create_directory_symlink(real, machine.program_files / "Corel" / "Linked Suite");
  machine.add_uninstall_entry(RegistryView::bits64, "{linked}", "CorelDRAW 2025", (machine.program_files / "Corel" / "Linked Suite").string());
  const fs::path writable = machine.program_files / "Corel" / "Suite 2021" / "Programs64";
  machine.add_exe(writable, ExeArch::x64, 23);
  // Only the folder is opened and the executable's own access list stays protected, so it takes
  // the climb through the parent folders to notice it.
  machine.open_to_users.insert(writable);
  const fs::path fine = machine.add_exe(machine.program_files / "Corel" / "Suite 2020" / "Programs64", ExeArch::x64, 22);

  const auto targets = scan_corel_installations(machine.system());
  ASSERT_EQ(targets.size(), 4u);
  // Comparing the two booleans checks both directions: the fine installation must be safe and the
  // other three must not be.
  for (const auto& target : targets) EXPECT_EQ(target.safe, target.exe == fine) << target.exe;
}

TEST(Discovery, X3IsSafeOnlyWithItsMachineRegistrationAndNoUserOverride) {
  FakeMachine machine;
  const fs::path suite = machine.program_files_x86 / "Corel" / "CorelDRAW Graphics Suite 13";
  const fs::path exe = machine.add_exe(suite / "Programs", ExeArch::x86, 13);
  fs::create_directories(suite / "Draw" / "GMS");
  const auto safe = [&] {
    const auto targets = scan_corel_installations(machine.system());
    return targets.size() == 1 && targets[0].safe;
  };
  EXPECT_FALSE(safe()) << "no registration";
  machine.register_class(RegistryView::bits32, 13, kClassId13, quoted(exe) + " /Automation /extra");
  EXPECT_FALSE(safe()) << "another argument";
  // Registering the same class id again replaces the earlier command, which leaves /Automation as
  // the one accepted switch.
  machine.register_class(RegistryView::bits32, 13, kClassId13, quoted(exe) + " /Automation");
  EXPECT_TRUE(safe());
  // The machine's registration is in the 32-bit view and this key in the 64-bit one; a per-user
  // key in either view is enough to refuse the target.
  machine.registry->add_key(RegistryHive::current_user, RegistryView::bits64, "SOFTWARE\\Classes\\CorelDRAW.Application.13");
  EXPECT_FALSE(safe()) << "per-user registration";
}

}  // namespace
}  // namespace brennholt::corel
