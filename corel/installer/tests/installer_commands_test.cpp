/*
 * Drives the toolbar installer commands against a simulated machine: fake executables go under a
 * program-files folder, a scan turns them into targets, and the JSON answers or error codes are
 * compared with fixed expectations. The version label and verification rules are checked as plain
 * tables. The fixture builds a new InstallerSystem from the same FakeMachine for nearly every
 * command, so files and processes set up beforehand are what the next command sees. Targets are
 * addressed by the id that a scan gave them, which is why the open and install tests scan first.
 */
#include "corel/installer/installer_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corel/installer/addon_payload.hpp"
#include "corel/installer/discovery.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeMachine;

TEST(InstallerCommands, VersionLabels) {
  // Major 24 stands for two release years, 13 carries the extra GMS mark, and 28 shows the
  // fallback: a major with no release name gets just "v" and its number.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {13, "CorelDRAW X3 / v13 · GMS"}, {17, "CorelDRAW X7 / v17"},   {18, "CorelDRAW X8 / v18"},
      {19, "CorelDRAW 2017 / v19"},     {23, "CorelDRAW 2021 / v23"}, {24, "CorelDRAW 2022/2023 / v24"},
      {25, "CorelDRAW 2024 / v25"},     {27, "CorelDRAW 2026 / v27"}, {28, "CorelDRAW v28"},
  };
  for (const auto& [major, label] : cases) EXPECT_EQ(corel_version_label(major), label);
}

TEST(InstallerCommands, VerifiedVersions) {
  struct Case {
    std::uint32_t major;
    ExeArch arch;
    bool recent, verified;
  };
  // No single column decides the answer. Majors 24 and 27 are both recent x64 builds, yet only 27
  // counts as verified; 26 x64 is unverified even without the recent flag.
  const Case cases[] = {
      {13, ExeArch::x86, false, true}, {17, ExeArch::x86, false, true}, {17, ExeArch::x64, false, true},
      {21, ExeArch::x86, true, false}, {21, ExeArch::x64, false, true}, {24, ExeArch::x64, true, false},
      {25, ExeArch::x64, false, true}, {26, ExeArch::x64, false, false}, {27, ExeArch::x64, true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(corel_version_verified(c.major, c.arch, c.recent), c.verified) << c.major;
}

struct CommandsFixture : ::testing::Test {
  FakeMachine machine;
  std::vector<fs::path> started;
  InstallerSystem system() {
    auto s = machine.system();
    // This path ends up in the add-in's "exe=" line, so a payload counts as current only when
    // written with exactly "exe=/opt/brennholt/velmora_desktop".
    s.executable = [] { return std::expected<fs::path, std::string>("/opt/brennholt/velmora_desktop"); };
    // Records the start instead of launching anything. The lambda holds the fixture's pointer, so
    // the returned system must not outlive the fixture.
    s.start_program = [this](const fs::path& exe) {
      started.push_back(exe);
      return true;
    };
    return s;
  }
};

TEST_F(CommandsFixture, ScanRowsCarryStateAndFlags) {
  const fs::path current = machine.add_exe(machine.program_files / "Corel" / "A" / "Programs64", ExeArch::x64, 24);
  const fs::path moved = machine.add_exe(machine.program_files / "Corel" / "B" / "Programs64", ExeArch::x64, 22);
  machine.add_exe(machine.program_files / "Corel" / "C" / "Programs64", ExeArch::x64, 21);
  for (const auto& entry : addon_payload(ExeArch::x64, "exe=/opt/brennholt/velmora_desktop"))
    testing::write_bytes(current.parent_path() / "Addons" / "Brennholt0153" / entry.name, entry.bytes);
  // B gets the same files but with another program path in the line, which is what turns its state
  // from current to repair. C gets no files and must come out as missing.
  for (const auto& entry : addon_payload(ExeArch::x64, "exe=/elsewhere/velmora_desktop"))
    testing::write_bytes(moved.parent_path() / "Addons" / "Brennholt0153" / entry.name, entry.bytes);
  // The process is given B's full path, which ties it to the second row.
  machine.processes = std::vector<platform::ProcessImage>{{"CorelDRW.exe", moved.string()}};

  // Parsing as ordered_json keeps the members in the order they were written, so the key
  // comparison below pins the field order too; plain nlohmann::json would sort them.
  const auto answer = nlohmann::ordered_json::parse(corel_toolbar_scan(system()));
  EXPECT_EQ(answer["packaged"], false);
  ASSERT_EQ(answer["targets"].size(), 3u);
  const auto& row = answer["targets"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : row.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "arch", "destination", "safe", "running", "verified", "legacy", "state"}));
  EXPECT_EQ(row["label"], "CorelDRAW 2022/2023 / v24");
  EXPECT_EQ(row["arch"], "x64");
  EXPECT_EQ(row["state"], "current");
  EXPECT_EQ(row["verified"], false);
  EXPECT_EQ(answer["targets"][1]["state"], "repair") << "the program moved";
  EXPECT_EQ(answer["targets"][1]["running"], true);
  EXPECT_EQ(answer["targets"][1]["verified"], true);
  EXPECT_EQ(answer["targets"][2]["state"], "missing");
}

TEST_F(CommandsFixture, OpenStartsOnlyASafeTargetWithItsConnectorInPlace) {
  const fs::path exe = machine.add_exe(machine.program_files / "Corel" / "A" / "Programs64", ExeArch::x64, 24);
  const fs::path open_folder = machine.add_exe(machine.program_files / "Corel" / "B" / "Programs64", ExeArch::x64, 22);
  // Marking B's program folder as open to users is what makes the second target unsafe.
  machine.open_to_users.insert(open_folder.parent_path());
  const auto targets = scan_corel_installations(system());
  const std::string id = targets.at(0).id, unsafe_id = targets.at(1).id;
  std::string upper = id;
  std::ranges::transform(upper, upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });

  // An uppercase id is refused for its form, before any lookup. The next line's 64 letters "e" are
  // well formed, so they get as far as the lookup and end in not_found.
  EXPECT_EQ(corel_toolbar_open(upper, system()).error(), "invalid_selection");
  EXPECT_EQ(corel_toolbar_open(std::string(64, 'e'), system()).error(), "not_found");
  // An unsafe target answers like an unknown one; the caller isn't told the difference.
  EXPECT_EQ(corel_toolbar_open(unsafe_id, system()).error(), "not_found");
  EXPECT_EQ(corel_toolbar_open(id, system()).error(), "not_found") << "no add-in yet";
  for (const auto& entry : addon_payload(ExeArch::x64, "exe=/opt/brennholt/velmora_desktop"))
    testing::write_bytes(targets[0].destination / entry.name, entry.bytes);
  machine.processes = std::vector<platform::ProcessImage>{{"CorelDRW.exe", exe.string()}};
  EXPECT_TRUE(corel_toolbar_open(id, system()));
  EXPECT_TRUE(started.empty()) << "it runs already";
  // An empty list means that no process runs. It differs from std::nullopt, which the modern
  // install treats as a running CorelDRAW.
  machine.processes = std::vector<platform::ProcessImage>{};
  EXPECT_TRUE(corel_toolbar_open(id, system()));
  EXPECT_EQ(started, std::vector<fs::path>{exe});
  auto failing = system();
  // Only the start itself fails here; the target and its add-in are still in place from the steps
  // above, so the error must be open_failed.
  failing.start_program = [](const fs::path&) { return false; };
  EXPECT_EQ(corel_toolbar_open(id, failing).error(), "open_failed");
}

TEST_F(CommandsFixture, InstallAnswerInRequestOrder) {
  const auto targets = [&] {
    machine.add_exe(machine.program_files / "Corel" / "A" / "Programs64", ExeArch::x64, 24);
    return scan_corel_installations(system());
  }();
  auto s = system();
  s.elevated = [] { return true; };
  // The unknown id comes first on purpose: its not_found entry must also stand first in the
  // answer, and it must not stop the second id from being installed.
  const std::vector<std::string> ids{std::string(64, 'b'), targets.at(0).id};
  EXPECT_EQ(corel_toolbar_install(ids, s), R"([{"id":")" + ids[0] + R"(","state":"not_found"},{"id":")" + ids[1] +
                                               R"(","state":"installed"}])");
  // Eight copies of one id make the whole request invalid, whereas the same id alone would get its
  // own not_found entry.
  EXPECT_EQ(corel_toolbar_install(std::vector<std::string>(8, ids[0]), s).error(), "invalid_selection");
}

}  // namespace
}  // namespace brennholt::corel
