#include "tivver/util/stop_controls.hpp"

#include "tivver/util/logger.hpp"
#include "tivver/util/tests/run_child.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tivver {
namespace {

// Runs the watcher over `input` as if it were standard input; reports whether it stopped.
bool watch(const std::string& input) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  // Writes go through a thread so inputs larger than the pipe buffer cannot block the test.
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < input.size()) {
      const auto n = write(fds[1], input.data() + written, input.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(fds[1]);
  });
  auto flag = std::make_shared<std::atomic<bool>>(false);
  stdin_soft_stop_thread(fds[0], flag);
  writer.join();
  close(fds[0]);
  return flag->load();
}

TEST(StdinSoftStop, StopsOnlyOnTheExactLine) {
  struct Case {
    std::string input;
    bool stops;
  };
  const Case cases[] = {
      {"BRENNHOLT_SOFT_STOP_V1\n", true},
      {"BRENNHOLT_SOFT_STOP_V1\r\n", true},
      {"BRENNHOLT_SOFT_STOP_V1", true},  // the last line needs no line feed
      {"progress\n\nBRENNHOLT_SOFT_STOP_V1\n", true},
      {std::string(100000, 'a') + "\nBRENNHOLT_SOFT_STOP_V1\n", true},
      {"", false},
      {"brennholt_soft_stop_v1\n", false},
      {"BRENNHOLT_SOFT_STOP_V1 \n", false},
      {" BRENNHOLT_SOFT_STOP_V1\n", false},
      {"x BRENNHOLT_SOFT_STOP_V1 x\n", false},
      {"BRENNHOLT_SOFT_STOP_V1\r", false},  // a carriage return only goes with a line feed
      {"BRENNHOLT_SOFT_STOP_V1\r\r\n", false},
      {"\xFF\nBRENNHOLT_SOFT_STOP_V1\n", false},  // a line that is not UTF-8 ends the watcher
  };
  for (const auto& c : cases) {
    EXPECT_EQ(watch(c.input), c.stops) << "input: " << c.input.substr(0, 40);
  }
}

TEST(StdinSoftStop, OnlyTheExactValueOneEnablesTheControl) {
  struct Case {
    const char* value;
    bool enabled;
  };
  const Case cases[] = {{nullptr, false}, {"", false},   {"0", false},  {"true", false},
                        {" 1", false},    {"1 ", false}, {"01", false}, {"1", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(stdin_control_enabled(c.value), c.enabled) << (c.value ? c.value : "(unset)");
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// In a child process: standard input holds the stop line; installs the stop controls with
// BRENNHOLT_STDIN_CONTROL set to `value`. Exit code 10: stopped and logged; 20: not
// stopped and the stop line still unread on standard input.
int install_with_stdin_control(const char* value, const std::filesystem::path& folder) {
  if (!init_logger(LogLevel::info, (folder / "log.txt").string())) return 1;
  int fds[2];
  if (pipe(fds) != 0) return 2;
  const std::string line = "BRENNHOLT_SOFT_STOP_V1\n";
  if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
  close(fds[1]);
  if (dup2(fds[0], STDIN_FILENO) < 0) return 4;
  setenv(kStdinControlVariable, value, 1);

  const Terminator terminator = install_stop_controls();
  for (int i = 0; i < 50 && !terminator.should_stop(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (terminator.should_stop()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the log line follows the flag
    const std::string log = read_file(folder / "log.txt");
    return log.find("<->    [BRENNHOLT] graceful stop requested\n") != std::string::npos ? 10 : 5;
  }
  std::string unread(64, '\0');
  const auto got = read(STDIN_FILENO, unread.data(), unread.size());
  return got == static_cast<ssize_t>(line.size()) ? 20 : 6;
}

TEST(InstallStopControls, StartsTheWatcherOnlyForTheValueOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* value;
    int exit_code;
  };
  const Case cases[] = {{"1", 10}, {"true", 20}, {" 1", 20}, {"0", 20}, {"", 20}};
  for (const auto& c : cases) {
    testing::TempDir folder;
    EXPECT_EXIT(std::_Exit(install_with_stdin_control(c.value, folder.path)),
                ::testing::ExitedWithCode(c.exit_code), "")
        << "BRENNHOLT_STDIN_CONTROL=" << c.value;
  }
}

// In a child process: an interrupt raises the flag instead of ending the process, and a
// second handler is refused.
int interrupt_once() {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  if (!install_ctrl_c_handler(flag)) return 1;
  const auto again = install_ctrl_c_handler(flag);
  if (again || again.error() != "handler already installed") return 2;
  std::raise(SIGINT);
  for (int i = 0; i < 500 && !flag->load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag->load() ? 0 : 3;
}

TEST(CtrlCHandler, AnInterruptRaisesTheFlagAndTheProcessGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(interrupt_once()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tivver
