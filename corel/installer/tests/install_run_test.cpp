/*
 * Follows an installation from the desktop's command to the files on disk, with the elevated
 * process played inside the test. The desktop side sorts out targets that need no work, launches
 * the elevated program with the remaining ids, reads its packed exit code and checks the result on
 * disk. The fixture records the launches and lets a test choose what the launched program does.
 * Further tests cover the packed code, the helper's command line and the lock file.
 */
#include "corel/installer/install_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "corel/installer/addon_payload.hpp"
#include "corel/installer/discovery.hpp"
#include "corel/installer/install_lock.hpp"
#include "corel/installer/payload_files.hpp"
#include "corel/installer/tests/fake_machine.hpp"
#include "corel/toolbar_helper_mode.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeMachine;

struct Launch {
  fs::path program;
  std::string parameters;
  fs::path folder;
};

struct InstallRunFixture : ::testing::Test {
  FakeMachine machine;
  std::vector<Launch> launches;
  // A test that expects a launch must set this first, since calling an empty std::function throws.
  // Tests that expect none may leave it unset.
  std::function<std::expected<platform::ElevatedProcessWait, std::uint32_t>(const std::vector<std::string>&)> elevated_instance;

  InstallerSystem system() {
    auto s = machine.system();
    s.executable = [] { return std::expected<fs::path, std::string>("/opt/brennholt/velmora_desktop"); };
    s.launch_elevated = [this](const fs::path& program, const std::string& parameters, const fs::path& folder) {
      launches.push_back({program, parameters, folder});
      std::vector<std::string> ids;
      // Takes the ids back out of the command line: each word after a space is one id, and the
      // switch before the first space is skipped. For the last id the inner find gives npos, and
      // substr cuts the oversized count at the end of the text.
      for (std::size_t at = parameters.find(' '); at != std::string::npos; at = parameters.find(' ', at + 1))
        ids.push_back(parameters.substr(at + 1, parameters.find(' ', at + 1) - at - 1));
      return elevated_instance(ids);
    };
    return s;
  }
  // The elevated instance played in this process: installs and reports its packed code.
  void elevated_instance_installs() {
    elevated_instance = [this](const std::vector<std::string>& ids) -> std::expected<platform::ElevatedProcessWait, std::uint32_t> {
      // The installation is already complete when the launch returns. The wait function just hands
      // over the code, which it holds by value because this local is gone by then.
      const std::uint32_t code = install_toolbar_files(ids, system());
      return [code] { return std::optional(code); };
    };
  }
  // Plays an elevated process that ends with the given code but does not touch the disk.
  void elevated_instance_reports(std::optional<std::uint32_t> code) {
    elevated_instance = [code](const std::vector<std::string>&) -> std::expected<platform::ElevatedProcessWait, std::uint32_t> {
      return [code] { return code; };
    };
  }
  std::vector<InstallTarget> modern_targets(int count) {
    // Versions count up from 20 while the scan lists the newest first. With a count of 3,
    // targets[0] is version 22 in "Suite 2" and targets[2] is version 20 in "Suite 0".
    for (int i = 0; i < count; ++i)
      machine.add_exe(machine.program_files / "Corel" / ("Suite " + std::to_string(i)) / "Programs64", ExeArch::x64, 20 + i);
    return scan_corel_installations(system());
  }
  static std::vector<std::string> ids_of(const std::vector<InstallTarget>& targets) {
    std::vector<std::string> ids;
    for (const auto& t : targets) ids.push_back(t.id);
    return ids;
  }
  static std::vector<std::string> words(const InstallAnswer& answer) {
    std::vector<std::string> found;
    for (const auto& [id, word] : answer) found.push_back(word);
    return found;
  }
};

// The first target takes the lowest four bits: 0, then 8 << 4 = 0x80, then 7 << 8 = 0x700, which
// makes 0x780 under the marker 0x40000000. Seven fields of four bits fill the 28 bits below the
// marker, so index 6 is the last.
TEST(PackedCode, FourBitsPerTargetUnderTheMarker) {
  const InstallState states[] = {InstallState::installed, InstallState::gms_failed, InstallState::installed_backup};
  const std::uint32_t code = pack_install_states(states);
  EXPECT_EQ(code, 0x40000780u);
  EXPECT_EQ(packed_value(code, 0), 0u);
  EXPECT_EQ(packed_value(code, 1), 8u);
  EXPECT_EQ(packed_value(code, 2), 7u);
  EXPECT_EQ(packed_value(0x4FFFFFFF, 6), 15u);
  // None of these has 4 as its top hexadecimal digit, so an ordinary exit code such as 1 cannot be
  // taken for a packed result.
  for (const std::uint32_t bad : {1u, 0x30000000u, 0x50000000u, 0u}) EXPECT_FALSE(packed_value(bad, 0)) << bad;
}

TEST_F(InstallRunFixture, HelperModeRefusesABadListOrAnUnelevatedProcess) {
  const std::string a(64, 'a'), b(64, '0');
  std::string upper = a;
  upper[3] = 'A';
  auto elevated = system();
  elevated.elevated = [] { return true; };
  struct Case {
    std::vector<std::string> ids;
    bool elevated;
  };
  // In order: no id, eight ids, an upper-case digit, a repeated id, an id of 63 digits, and a
  // correct list in a process that is not elevated. The refusal code 1 lacks the marker, so the
  // desktop side cannot read it as states.
  const Case refused[] = {{{}, true},  {std::vector<std::string>(8, a), true}, {{upper}, true},
                          {{a, a}, true}, {{a.substr(1)}, true},              {{a, b}, false}};
  for (const auto& c : refused) {
    std::vector<std::string> args{"--bh-install-corel-toolbar"};
    args.insert(args.end(), c.ids.begin(), c.ids.end());
    EXPECT_EQ(toolbar_helper_exit_code(args, c.elevated ? elevated : system()), 1u) << c.ids.size();
  }
  using Args = std::vector<std::string>;
  // Without the exact switch, letter case included, the answer is nothing rather than an error, so
  // the caller can tell an ordinary start from a refused helper start.
  EXPECT_EQ(toolbar_helper_exit_code(Args{}, elevated), std::nullopt);
  EXPECT_EQ(toolbar_helper_exit_code(Args{"--BH-install-corel-toolbar", a}, elevated), std::nullopt);
  // Both ids are well formed but match no installation. The code is still a packed one, with the
  // state 1 for not_found in both fields.
  EXPECT_EQ(toolbar_helper_exit_code(Args{"--bh-install-corel-toolbar", a, b}, elevated), 0x40000011u) << "neither found";
}

TEST_F(InstallRunFixture, ThreeTargetsInstalledByTheElevatedInstanceAndVerified) {
  const auto targets = modern_targets(3);
  elevated_instance_installs();
  const auto answer = install_corel_toolbar(ids_of(targets), system());
  ASSERT_TRUE(answer);
  EXPECT_EQ(words(*answer), (std::vector<std::string>{"installed", "installed", "installed"}));
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, "/opt/brennholt/velmora_desktop");
  EXPECT_EQ(launches[0].folder, "/opt/brennholt");
  // The ids keep the order of the selection, which matters because the exit code identifies a
  // target only by its position.
  EXPECT_EQ(launches[0].parameters, "--bh-install-corel-toolbar " + targets[0].id + " " + targets[1].id + " " + targets[2].id);
  for (const auto& t : targets) EXPECT_TRUE(addon_payload_state(t.destination, t.arch, "exe=/opt/brennholt/velmora_desktop"));

  // Now current: answered at once, nothing launched.
  EXPECT_EQ(words(*install_corel_toolbar(ids_of(targets), system())), words(*answer));
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(InstallRunFixture, AReportedSuccessTheDesktopCannotVerifyIsAWriteFailure) {
  // The elevated instance claims success for both targets, but the desktop looks for the files
  // itself and finds none, so the claim is turned into write_failed.
  const auto targets = modern_targets(2);
  elevated_instance_reports(0x40000070);  // installed_backup, then installed, but nothing written
  EXPECT_EQ(words(*install_corel_toolbar(ids_of(targets), system())), (std::vector<std::string>{"write_failed", "write_failed"}));
  // Failures are passed on as reported. The lowest digit 6 belongs to the first target and 8 to
  // the second; the digit B would be a third target's and is not read, as two were asked for.
  elevated_instance_reports(0x40000B86);
  EXPECT_EQ(words(*install_corel_toolbar(ids_of(targets), system())), (std::vector<std::string>{"rollback_failed", "gms_failed"}));
}

TEST_F(InstallRunFixture, ElevationFailuresGiveOneWordToEveryPendingTarget) {
  const auto targets = modern_targets(2);
  struct Case {
    std::expected<platform::ElevatedProcessWait, std::uint32_t> launch;
    const char* word;
  };
  // The first four cases fail to launch: 1223 gives cancelled, 5 and 740 give
  // elevation_unavailable, and another error such as 2 gives helper_failed. The last three do
  // launch but leave no usable result: no wait function, an exit code without the marker, and no
  // exit code.
  const Case cases[] = {
      {std::unexpected(1223u), "cancelled"},
      {std::unexpected(5u), "elevation_unavailable"},
      {std::unexpected(740u), "elevation_unavailable"},
      {std::unexpected(2u), "helper_failed"},
      {platform::ElevatedProcessWait{}, "helper_failed"},
      {[] { return std::optional<std::uint32_t>(1); }, "helper_failed"},
      {[] { return std::optional<std::uint32_t>(); }, "helper_failed"},
  };
  for (const auto& c : cases) {
    elevated_instance = [&](const std::vector<std::string>&) { return c.launch; };
    EXPECT_EQ(words(*install_corel_toolbar(ids_of(targets), system())), (std::vector<std::string>(2, c.word)));
  }
}

TEST_F(InstallRunFixture, TargetsThatNeedNothingAreAnsweredWithoutElevation) {
  auto targets = modern_targets(3);
  elevated_instance_installs();
  // Brings the first target up to date before the other two are spoilt. This run does launch the
  // elevated instance, which is why launches is cleared before the real check.
  ASSERT_TRUE(install_corel_toolbar(std::vector<std::string>{targets[0].id}, system()));  // now current
  machine.open_to_users.insert(targets[1].exe.parent_path());
  // The image path lies in the third target's folder, so that target alone counts as running.
  machine.processes = std::vector<platform::ProcessImage>{{"CorelDRW.exe", targets[2].exe.string()}};
  // One id for each answer given without elevation: already current, changeable by Users, running,
  // and unknown to the scan.
  const std::vector<std::string> ids{targets[0].id, targets[1].id, targets[2].id, std::string(64, 'f')};
  launches.clear();
  EXPECT_EQ(words(*install_corel_toolbar(ids, system())),
            (std::vector<std::string>{"installed", "unsafe", "running", "not_found"}));
  EXPECT_TRUE(launches.empty());
}

TEST_F(InstallRunFixture, AnElevatedProgramInstallsItselfAndMeetsTheLock) {
  const auto targets = modern_targets(2);
  auto elevated = system();
  elevated.elevated = [] { return true; };
  // Held until the end of the test, so the second target stays locked during the run. The busy
  // target must not keep the first one from being installed.
  auto held = InstallLock::take(targets[1].exe.parent_path());
  ASSERT_TRUE(held);
  EXPECT_EQ(words(*install_corel_toolbar(ids_of(targets), elevated)), (std::vector<std::string>{"installed", "files_busy"}));
  EXPECT_TRUE(launches.empty());
  // The run that met the lock must leave it in place; had it deleted the holder's lock file, this
  // attempt would succeed.
  EXPECT_FALSE(InstallLock::take(targets[1].exe.parent_path())) << "still held";
}

// A build without the Windows add-in libraries carries placeholders: the install command
// refuses it before starting anything, and the elevated side, asked all the same, writes
// nothing. Either way no folder of the machine changes.
TEST_F(InstallRunFixture, APlaceholderAddinLibraryIsNeverInstalled) {
  const auto targets = modern_targets(2);
  // The elevated instance is ready to install, so a launch by mistake would show up in launches
  // and in the folder tree.
  elevated_instance_installs();
  auto placeholder = system();
  placeholder.addin_library_is_placeholder = [] { return true; };
  const auto tree = [this] {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(machine.program_files)) paths.push_back(entry.path());
    // Directory iteration has no fixed order, so the paths are sorted to make the two lists
    // comparable.
    std::ranges::sort(paths);
    return paths;
  };
  const auto before = tree();

  EXPECT_EQ(install_corel_toolbar(ids_of(targets), placeholder).error(), "placeholder_payload");
  EXPECT_TRUE(launches.empty());
  auto elevated = placeholder;
  elevated.elevated = [] { return true; };
  EXPECT_EQ(install_corel_toolbar(ids_of(targets), elevated).error(), "placeholder_payload");
  // Calls the elevated side directly, past the command's own refusal, to show that it tests for
  // the placeholder itself and reports write_failed for both targets.
  const std::uint32_t code = install_toolbar_files(ids_of(targets), placeholder);
  EXPECT_EQ(packed_value(code, 0), static_cast<std::uint32_t>(InstallState::write_failed));
  EXPECT_EQ(packed_value(code, 1), static_cast<std::uint32_t>(InstallState::write_failed));
  EXPECT_EQ(tree(), before);

  // This build's own payload: the placeholder mark is what the default test looks for.
  EXPECT_EQ(InstallerSystem{}.addin_library_is_placeholder(),
            payload::is_placeholder(payload::library_x64()) || payload::is_placeholder(payload::library_x86()));
}

TEST_F(InstallRunFixture, CommandErrors) {
  EXPECT_EQ(install_corel_toolbar(std::vector<std::string>{}, system()).error(), "invalid_selection");
  EXPECT_EQ(install_corel_toolbar(std::vector<std::string>{std::string(64, 'A')}, system()).error(), "invalid_selection");
  auto no_path = system();
  no_path.executable = [] { return std::expected<fs::path, std::string>(std::unexpected("gone")); };
  // The id is well formed but matches no target on this empty machine, yet the answer is
  // helper_failed: an unknown program path ends the command before targets are answered one by
  // one.
  EXPECT_EQ(install_corel_toolbar(std::vector<std::string>{std::string(64, 'a')}, no_path).error(), "helper_failed");
}

TEST(InstallLockFile, GoneWhenReleasedAndFreeAgain) {
  brennholt::testing::TestFolder folder;
  {
    // The inner block sets the lock's lifetime: leaving it releases the lock and removes the file.
    // The failed second attempt in between does not disturb the holder.
    auto lock = InstallLock::take(folder.path());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(fs::exists(folder.path() / ".brennholt-install.lock"));
    EXPECT_EQ(InstallLock::take(folder.path()).error(), InstallState::files_busy);
  }
  EXPECT_FALSE(fs::exists(folder.path() / ".brennholt-install.lock"));
  EXPECT_TRUE(InstallLock::take(folder.path()));
  // Taking a lock does not create the folder, so a missing one is a write failure rather than a
  // busy target.
  EXPECT_EQ(InstallLock::take(folder.path() / "missing").error(), InstallState::write_failed);
}

}  // namespace
}  // namespace brennholt::corel
