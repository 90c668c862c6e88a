/*
 * Runs small shell scripts through the child process runner and checks arguments, both output
 * streams, exit code, time limit and start failures. A host that started yields a value even if it
 * exits with an error code or is killed at its limit; the error side is for hosts that could not
 * be started.
 */
#include "platform/script_host_runner.hpp"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

using namespace std::chrono_literals;

std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(ScriptHostRunner, PassesArgumentsAsTheyAreAndCollectsBothStreams) {
  testing::TestFolder folder;
  // printf repeats its format for each argument, so the empty one shows up as "||", and "$HOME;x"
  // arriving unchanged proves that no shell expanded it.
  const auto host = write_script(folder.path() / "host", "printf '%s|' \"$@\"; echo oops >&2; exit 31\n");
  auto end = child_process_script_host()(ScriptRun{host, {"//nologo", "a b", "", "$HOME;x"}, 10s});
  ASSERT_TRUE(end) << end.error();
  EXPECT_FALSE(end->timed_out);
  EXPECT_EQ(end->exit_code, 31);
  EXPECT_EQ(end->output, "//nologo|a b||$HOME;x|");
  EXPECT_EQ(end->errors, "oops\n");
}

TEST(ScriptHostRunner, KillsAHostThatOutlivesItsLimit) {
  testing::TestFolder folder;
  // The sleeping grandchild keeps the output pipes open after its parent is killed.
  const auto host = write_script(folder.path() / "host", "echo started\nsleep 30\n");
  const auto began = std::chrono::steady_clock::now();
  auto end = child_process_script_host()(ScriptRun{host, {}, 200ms});
  ASSERT_TRUE(end) << end.error();
  EXPECT_TRUE(end->timed_out);
  EXPECT_EQ(end->output, "started\n");
  // Waiting for the pipes to close would take the full 30 seconds of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
}

TEST(ScriptHostRunner, ReportsAHostThatCannotStart) {
  testing::TestFolder folder;
  auto end = child_process_script_host()(ScriptRun{folder.path() / "missing", {}, 1s});
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error(), "No such file or directory");
  auto relative = child_process_script_host()(ScriptRun{"C:\\Windows/System32/cscript.exe", {}, 1s});
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "C:\\Windows/System32/cscript.exe is not an absolute path");
}

}  // namespace
}  // namespace brennholt::platform
