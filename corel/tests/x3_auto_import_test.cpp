/*
 * Drives the X3 trigger from a published transfer file to its answer text, with a shell script
 * playing cscript.exe in a temporary Windows folder. That script notes its own path and arguments
 * in args.txt, so the file tells both what was passed and whether a host was started at all. Tests
 * publish a transfer, adjust the bridge or the folder, call the trigger, and then look at the
 * answer and at the files or the running flag. The choice of script host is tested on its own,
 * with a made-up set of existing files.
 */
#include "corel/x3_auto_import.hpp"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "corel/tests/fake_corel.hpp"
#include "corel/transfer_commands.hpp"
#include "platform/tests/intruders.hpp"

namespace brennholt::corel {
namespace {

using namespace std::chrono_literals;
using testing::FakeCorel;

const std::string kX3Path = "C:\\Program Files (x86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe";

// CorelDRAW X3 with its macro, played by a script host that records its arguments, prints
// to both streams and ends with the code in `exit_code` (after sleeping while `sleep` exists).
struct FakeX3 : FakeCorel {
  // Declared before `windir`, whose initializer takes this folder's path: members are initialized
  // in the order of declaration.
  brennholt::testing::TestFolder windows;
  brennholt::testing::ScopedEnv windir{"WINDIR", windows.path().c_str()};
  std::atomic<bool> running{false};

  FakeX3() {
    listing = std::string(testing::kX3Row) + testing::kModernRow;
    // Only System32 is made, so even a lookup that prefers SysWOW64 ends at the one host written
    // here.
    fs::create_directories(windows.path() / "System32");
    write_host(windows.path() / "System32" / "cscript.exe");
  }

  static void write_host(const fs::path& host) {
    // args.txt is written before the sleep loop, so its presence means the host has started, even
    // if it has not ended. The first line is the host's own path, and an empty argument still
    // takes a line. Without an exit_code file the script ends with 0.
    std::ofstream(host) << "#!/bin/sh\n"
                           "dir=$(dirname \"$0\")\n"
                           "printf '%s\\n' \"$0\" \"$@\" > \"$dir/args.txt\"\n"
                           "echo ' macro said: no document '\n"
                           "echo 'stale result' >&2\n"
                           "while [ -f \"$dir/sleep\" ]; do sleep 0.05; done\n"
                           "exit $(cat \"$dir/exit_code\" 2>/dev/null || echo 0)\n";
    fs::permissions(host, fs::perms::owner_all);
  }
  fs::path host_folder() const { return windows.path() / "System32"; }
  void host_exits_with(int code) const { std::ofstream(host_folder() / "exit_code") << code; }
  std::vector<std::string> host_arguments() const {
    std::ifstream in(host_folder() / "args.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // `extra` goes in just before the closing brace, so it is empty or starts with a comma. A key
  // repeated there overrides the one written above.
  void publish(const std::string& extra) {
    write("transfer_pending_x3.json",
          R"({"protocol":"brennholt-transfer/0.7","transfer_id":"BH_BOX_1709820309042_0a1b2c","target_adapter":"x3-gms",)"
          R"("target_process_id":1200,"target_process_path":)" + nlohmann::json(kX3Path).dump() + extra + "}");
  }
  std::string trigger() {
    auto answer = corel_x3_auto_import_trigger(bridge, running);
    return answer ? *answer : "error: " + answer.error();
  }
};

TEST(X3AutoImport, RunsTheScriptWithTheSelectedProcessAndClearsItsFlag) {
  FakeX3 x3;
  x3.publish("");
  const std::string script = x3.file("x3_auto_import_trigger.vbs").string();
  EXPECT_EQ(x3.trigger(), R"({"ok":true,"adapter":"x3-gms","message":"Corel Legacy GMS auto-import macro invoked",)"
                          R"("helper":")" + nlohmann::json(script).get<std::string>() + R"("})");
  // The text after the path is empty because the transfer names no units; the path itself comes
  // from the process row.
  EXPECT_EQ(x3.host_arguments(),
            (std::vector<std::string>{(x3.host_folder() / "cscript.exe").string(), "//nologo", script, "13", "1200",
                                      kX3Path, "", "BH_BOX_1709820309042_0a1b2c",
                                      x3.file("transfer_result.json").string()}));
  EXPECT_EQ(x3.read("x3_auto_import_trigger.vbs"), kX3TriggerScript);
  EXPECT_FALSE(x3.running);
  EXPECT_TRUE(x3.has("transfer_pending_x3.json"));  // the macro deletes it after its import

  // The second transfer_id wins, and the id rule drops the dot, the space and the number sign:
  // "BH.X3 #7" becomes "BHX37".
  x3.publish(R"(,"display_units":"in","transfer_id":"BH.X3 #7")");
  ASSERT_EQ(x3.trigger().rfind("{\"ok\":true", 0), 0u);
  EXPECT_EQ(x3.host_arguments().at(6), "in");
  EXPECT_EQ(x3.host_arguments().at(7), "BHX37");
}

TEST(X3AutoImport, ReportsTheHostsFailureWithItsOutput) {
  FakeX3 x3;
  x3.publish(R"(,"display_units":"mm")");
  x3.host_exits_with(31);
  EXPECT_EQ(x3.trigger(), "error: GMS auto-import helper failed with code 31: macro said: no document stale result");
  EXPECT_FALSE(x3.running);
}

TEST(X3AutoImport, ChecksTheTransferAgainBeforeRunningAnything) {
  struct Case {
    std::string transfer;  // empty: no file
    std::string expected;
  };
  const std::string target = R"("target_process_id":1200,"target_process_path":)" + nlohmann::json(kX3Path).dump();
  // Each row gets past the checks before the one it names, so the table also fixes their order:
  // reading, parsing, target, units, id. The cut-off text has 15 characters, hence the error at
  // column 16.
  const Case cases[] = {
      {"", "error: Cannot read pending GMS transfer: No such file or directory"},
      {"{\"transfer_id\":", "error: Invalid GMS transfer: parse error at line 1, column 16: syntax error while parsing value - unexpected end of input; "
                            "expected '[', '{', or a literal"},
      {R"({"transfer_id":"a","target_process_id":1201})", "error: " + std::string(kLegacyTargetChanged)},
      {R"({"transfer_id":"a","display_units":"cm",)" + target + "}", "error: Unknown output units"},
      {R"({"display_units":"",)" + target + "}", "error: Missing transfer id"},
      {R"({"transfer_id":7,)" + target + "}", "error: Missing transfer id"},
      {R"({"transfer_id":"#",)" + target + "}", "error: invalid Corel session id"},
  };
  for (const Case& c : cases) {
    FakeX3 x3;
    if (!c.transfer.empty()) x3.write("transfer_pending_x3.json", c.transfer);
    EXPECT_EQ(x3.trigger(), c.expected) << c.transfer;
    EXPECT_FALSE(fs::exists(x3.host_folder() / "args.txt")) << c.transfer;
    EXPECT_FALSE(x3.running);
  }
  FakeX3 x3;
  x3.publish("");
  x3.query_failure = "WMI unavailable";
  EXPECT_EQ(x3.trigger(), "error: Cannot list running CorelDRAW processes: WMI unavailable");
}

TEST(X3AutoImport, RunsNoScriptFromTheUsersFolderWhenElevated) {
  FakeX3 x3;
  x3.publish("");
  // The transfer passes the earlier checks, so this shows that the refusal comes before the script
  // is written.
  x3.bridge.elevated = [] { return true; };
  EXPECT_EQ(x3.trigger(), "error: Legacy auto-import is not run from an elevated Brennholt");
  EXPECT_FALSE(x3.has("x3_auto_import_trigger.vbs"));
  EXPECT_FALSE(fs::exists(x3.host_folder() / "args.txt"));
}

TEST(X3AutoImport, TheScriptNeverGoesThroughWhatStandsInItsPlace) {
  using brennholt::testing::Intruder;
  for (const Intruder intruder : brennholt::testing::kIntruders) {
    FakeX3 x3;
    x3.publish("");
    const brennholt::testing::OutsideFile outside(x3.home.path());
    brennholt::testing::place_intruder(intruder, x3.file("x3_auto_import_trigger.vbs"), outside.path);
    const std::string answer = x3.trigger();
    // A folder in the script's place makes publishing fail, and then no host may start; the other
    // kinds must give way to a plain file with the right text.
    if (intruder == Intruder::folder) {
      EXPECT_TRUE(answer.starts_with("error: cannot write X3 auto-import helper: ")) << answer;
      EXPECT_FALSE(fs::exists(x3.host_folder() / "args.txt"));
    } else {
      EXPECT_TRUE(answer.starts_with("{\"ok\":true")) << brennholt::testing::intruder_name(intruder) << ": " << answer;
      EXPECT_TRUE(brennholt::testing::is_plain_file(x3.file("x3_auto_import_trigger.vbs")));
      EXPECT_EQ(x3.read("x3_auto_import_trigger.vbs"), kX3TriggerScript);
    }
    EXPECT_TRUE(outside.untouched());
    EXPECT_FALSE(x3.running);
  }
}

TEST(X3AutoImport, FailsToStartWithoutAScriptHost) {
  FakeX3 x3;
  x3.publish("");
  // With the variable unset the default folder applies, and a backslash is an ordinary character
  // in paths here, so the host's path counts as relative.
  brennholt::testing::ScopedEnv no_windir("WINDIR", nullptr);  // C:\Windows: not on this system
  EXPECT_EQ(x3.trigger(), "error: cannot start Legacy GMS helper: C:\\Windows/System32/cscript.exe is not an absolute path");
  EXPECT_FALSE(x3.running);
}

TEST(X3AutoImport, AdmitsOneRunAndHidesTheResultWhileItRuns) {
  FakeX3 x3;
  x3.publish("");
  x3.write("transfer_result.json", R"({"transferId":"BH_BOX_1709820309042_0a1b2c","ok":true})");
  // Must exist before the trigger starts, or the host could end before the second call is made.
  std::ofstream(x3.host_folder() / "sleep") << "";
  x3.bridge.script_limit = 1500ms;
  // A thread of its own is required: a deferred call would start only at get(), and the wait for
  // args.txt below would never end.
  auto first = std::async(std::launch::async, [&] { return x3.trigger(); });
  while (!fs::exists(x3.host_folder() / "args.txt")) std::this_thread::sleep_for(5ms);

  // The refused call must leave the flag set, since it belongs to the first run.
  EXPECT_EQ(x3.trigger(), "error: Legacy Corel import is already running");
  EXPECT_TRUE(x3.running);
  EXPECT_EQ(corel_bridge_take_transfer_result(x3.bridge, x3.running).value(), R"({"available":false})");
  EXPECT_TRUE(x3.has("transfer_result.json"));

  // The host never ends by itself: it is killed at the limit and the flag cleared.
  EXPECT_EQ(first.get(), "error: GMS auto-import helper timed out after 1.5 s");
  EXPECT_FALSE(x3.running);
  EXPECT_EQ(corel_bridge_take_transfer_result(x3.bridge, x3.running).value(),
            R"({"transferId":"BH_BOX_1709820309042_0a1b2c","ok":true,"available":true})");
}

TEST(X3AutoImport, ChoosesTheScriptHostByBitnessAndTheWindowsFolder) {
  const auto exists_in = [](std::set<std::string> files) {
    return [files](const fs::path& path) { return files.contains(path.string()); };
  };
  const fs::path windows = "/win";
  EXPECT_EQ(choose_script_host("/win", "x86", exists_in({"/win/SysWOW64/cscript.exe"})), windows / "SysWOW64" / "cscript.exe");
  EXPECT_EQ(choose_script_host("/win", "x86", exists_in({})), windows / "System32" / "cscript.exe");
  // A 64-bit target ignores SysWOW64 even when a host exists there.
  EXPECT_EQ(choose_script_host("/win", "x64", exists_in({"/win/SysWOW64/cscript.exe"})), windows / "System32" / "cscript.exe");
  EXPECT_EQ(choose_script_host(std::nullopt, "unknown", exists_in({})), fs::path("C:\\Windows") / "System32" / "cscript.exe");
}

}  // namespace
}  // namespace brennholt::corel
