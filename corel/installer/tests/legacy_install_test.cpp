/*
 * Checks the GMS install for CorelDRAW X3, in which a script run by cscript.exe does the work and
 * the installer judges the result. Each test sets `script`, calls install(), and then looks at the
 * returned state, the recorded runs, and the work folders left beside the executable. An exit code
 * of 0 is not enough for success: the receipt and a project of plausible size must exist as well.
 * The last test compares the embedded script with its source file.
 */
#include "corel/installer/legacy_install.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "corel/installer/discovery.hpp"
#include "corel/installer/payload_files.hpp"
#include "corel/installer/safety_checks.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using testing::RegistryView;
using testing::write_bytes;

constexpr const char* kClassId = "{7A3A8D2B-2F3C-4B1E-9A11-0C5D3E4F5A13}";

// CorelDRAW X3, registered as its installer registers it, and a script host played by the
// test: `script` acts as the installer script would and gives its exit code.
struct LegacyFixture : ::testing::Test {
  testing::FakeMachine machine;
  fs::path suite = machine.program_files_x86 / "Corel" / "CorelDRAW Graphics Suite 13";
  fs::path system_folder = machine.home.path() / "Windows" / "SysWOW64";
  std::vector<platform::ScriptRun> runs;
  // Must be set before an install that reaches the script host; calling an empty std::function
  // throws std::bad_function_call.
  std::function<int(const platform::ScriptRun&)> script;
  InstallTarget target;

  // The executable, GMS folder, class registration and script host must all exist before the scan,
  // since the target is taken from its result. The assertion stops a test whose starting point is
  // already unsafe, where later results would mean nothing.
  void SetUp() override {
    const fs::path exe = machine.add_exe(suite / "Programs", ExeArch::x86, 13);
    fs::create_directories(suite / "Draw" / "GMS");
    machine.register_class(RegistryView::bits32, 13, kClassId, "\"" + exe.string() + "\" /Automation");
    write_bytes(system_folder / "cscript.exe", "host");
    target = scan_corel_installations(system()).at(0);
    ASSERT_TRUE(target.safe);
  }
  InstallerSystem system() {
    auto s = machine.system();
    s.system_x86_folder = [this] { return std::optional(system_folder); };
    s.script_host = [this](const platform::ScriptRun& run) -> std::expected<platform::ScriptEnd, std::string> {
      // Recorded before the script acts, so `runs` tells whether the host was reached whatever the
      // exit code.
      runs.push_back(run);
      return platform::ScriptEnd{false, script(run), "", ""};
    };
    return s;
  }
  InstallState install() { return install_legacy_gms(target, program_files_roots(system()), system()); }
  // Finds the installer's work folders by prefix, next to the executable. A test can't know the
  // full name in advance, so it takes it from here or from the recorded run.
  std::vector<fs::path> work_folders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(target.exe.parent_path()))
      if (entry.path().filename().string().starts_with(".brennholt-gms-")) found.push_back(entry.path());
    return found;
  }
  // The script's success: the project saved with `project_bytes` bytes and, when asked, the receipt.
  std::function<int(const platform::ScriptRun&)> saves(std::size_t project_bytes, bool receipt) {
    return [this, project_bytes, receipt](const platform::ScriptRun& run) {
      write_bytes(target.destination, std::string(project_bytes, 'g'));
      // The indexes count from zero through the argument list checked in the first test: 8 is
      // installed.ini, the receipt, and 10 is the log. Adding or moving an argument means changing
      // them here and in the case with exit code 42.
      if (receipt) write_bytes(run.arguments.at(8), "[legacy]\r\n");
      write_bytes(run.arguments.at(10), "log\r\n");
      return 0;
    };
  }
};

TEST_F(LegacyFixture, RunsTheScriptWithItsArgumentsAndVerifiesTheReceiptAndProject) {
  script = saves(4096, true);
  EXPECT_EQ(install(), InstallState::installed);
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];
  EXPECT_EQ(run.host, system_folder / "cscript.exe");
  const fs::path work = run.working_folder.value();
  EXPECT_EQ(work.parent_path(), target.exe.parent_path());
  EXPECT_TRUE(work.filename().string().starts_with(".brennholt-gms-"));
  // The paths are compared as text only, because the work folder has been removed by now. The
  // "x86" and "13" entries come from the target that SetUp scanned.
  EXPECT_EQ(run.arguments,
            (std::vector<std::string>{"//nologo", "//T:180", (work / "Install_Brennholt_Legacy.vbs").string(),
                                      (work / "Brennholt_X3_0_9_6.bas").string(), (work / "Brennholt_X3_Toolbar.xslt").string(),
                                      "13", target.exe.string(), "x86", (work / "installed.ini").string(),
                                      (work / "unused-x6.gms").string(), (work / "legacy_install_v13.log").string()}));
  EXPECT_TRUE(work_folders().empty());
  EXPECT_TRUE(gms_project_present(target));
}

TEST_F(LegacyFixture, ScriptResultsAreMapped) {
  struct Case {
    const char* what;
    std::function<int(const platform::ScriptRun&)> script;
    InstallState state;
    bool keeps_log;
  };
  // The first two cases return 0 and still fail, one for the missing receipt and one because 16
  // bytes are too few for a project. Exit code 20 maps to running and leaves no folder, while the
  // failures keep theirs for the log.
  const Case cases[] = {
      {"0 without a receipt", saves(4096, false), InstallState::gms_failed, true},
      {"0 with a 16-byte project", saves(16, true), InstallState::gms_failed, true},
      {"20: CorelDRAW runs", [](const platform::ScriptRun&) { return 20; }, InstallState::running, false},
      {"42: another installation registered",
       [](const platform::ScriptRun& run) {
         write_bytes(run.arguments.at(10), "ERROR: COM registration points at another installation. Nothing changed.\r\n");
         return 42;
       },
       InstallState::gms_failed, true},
  };
  for (const auto& c : cases) {
    // A project or work folder from the case before would falsify this one: a leftover 4096-byte
    // project could pass for a new one, and an old folder would raise the count. Removing a file
    // that doesn't exist is no error.
    fs::remove(target.destination);
    for (const auto& folder : work_folders()) fs::remove_all(folder);
    script = c.script;
    EXPECT_EQ(install(), c.state) << c.what;
    const auto kept = work_folders();
    ASSERT_EQ(kept.size(), c.keeps_log ? 1u : 0u) << c.what;
    if (c.keeps_log) {
      EXPECT_TRUE(fs::exists(kept[0] / "legacy_install_v13.log")) << c.what;
      // Of a failed run the log stays, but the script copy is cleared away.
      EXPECT_FALSE(fs::exists(kept[0] / "Install_Brennholt_Legacy.vbs")) << c.what;
    }
  }
}

TEST_F(LegacyFixture, NoScriptRunsForAnUnsafeTargetOrWithoutTheScriptHost) {
  script = saves(4096, true);
  // The key is added after SetUp's scan, so `target.safe` is still true. The install must
  // therefore look at the registry again rather than rely on the scan; a per-user registration of
  // the class makes it unsafe.
  machine.registry->add_key(testing::RegistryHive::current_user, RegistryView::bits32, "SOFTWARE\\Classes\\CorelDRAW.Application.13");
  EXPECT_EQ(install(), InstallState::unsafe);
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(work_folders().empty());
  fs::remove(system_folder / "cscript.exe");
  EXPECT_EQ(install(), InstallState::unsafe);
  auto without = system();
  // With no 32-bit system folder the answer is gms_failed even though the per-user key still
  // exists, so this result takes precedence over unsafe.
  without.system_x86_folder = [] { return std::optional<fs::path>(); };
  EXPECT_EQ(install_legacy_gms(target, program_files_roots(without), without), InstallState::gms_failed);
}

TEST(LegacyPayload, TheInstallerScriptIsCarriedByteForByte) {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  // Stops here if the variable isn't set, since building a path from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  // Binary mode keeps line endings as they are on disk, which a byte-for-byte comparison needs.
  std::ifstream in(fs::path(source) / "corel" / "installer" / "Install_Brennholt_Legacy.vbs", std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that can't be opened reads as an empty string; the size check reports that, and also
  // rules out two empty strings comparing equal.
  EXPECT_GT(script.size(), 1000u);
  EXPECT_EQ(payload::legacy_installer_script(), script);
}

}  // namespace
}  // namespace brennholt::corel
