/*
 * The formatting checks compare whole strings, while the logger itself is judged by the file it
 * leaves behind. That last part lives in a function that returns an exit code: the test runs it in
 * a child process, and a failed step prints its reason to standard error. The steps build on each
 * other, so their order is part of the check.
 */
#include "tivver/util/logger.hpp"

#include "tivver/util/tests/log_text.hpp"
#include "tivver/util/tests/run_child.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace tivver {
namespace {

TEST(FormatLogLine, PadsThePrefixToTwentyFiveCharacters) {
  struct Case {
    spdlog::level::level_enum level;
    std::uint64_t elapsed;
    std::string_view thread;
    std::string_view expected;
  };
  // The prefix up to the closing '>' is filled with blanks to 25 characters: "[WARN] [00:01:05]
  // <->" has 21 and gets four. A longer prefix is neither cut nor separated from the message.
  const Case cases[] = {
      {spdlog::level::info, 0, "main", "[INFO] [00:00:00] <main> msg"},
      {spdlog::level::err, 0, "main", "[ERROR] [00:00:00] <main>msg"},  // exactly 25
      {spdlog::level::warn, 65, "-", "[WARN] [00:01:05] <->    msg"},
      {spdlog::level::info, 3725, "main", "[INFO] [01:02:05] <main> msg"},
      {spdlog::level::info, 100 * 3600, "main", "[INFO] [100:00:00] <main>msg"},  // 26, no blank
      {spdlog::level::debug, 59, "ctrl-c", "[DEBUG] [00:00:59] <ctrl-c>msg"},
      {spdlog::level::trace, 86400, "-", "[TRACE] [24:00:00] <->   msg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_log_line(c.level, c.elapsed, c.thread, "msg"), c.expected);
  }
}

TEST(Rfc3339Utc, WritesAFractionOnlyWhenNotZero) {
  using namespace std::chrono;
  EXPECT_EQ(rfc3339_utc(system_clock::time_point{}), "1970-01-01T00:00:00Z");
  const auto time = system_clock::time_point{
      duration_cast<system_clock::duration>(seconds(1769846709) + nanoseconds(123456700))};
  EXPECT_EQ(rfc3339_utc(time), "2026-01-31T08:05:09.123456700Z");
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Installing the process-wide logger happens once per process, so it runs in a child.
int logger_lifecycle(const std::filesystem::path& folder) {
  const auto fail = [](const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
  };
  spdlog::info("before the logger");  // must not reach the file
  silence_logging_until_init();
  spdlog::info("before the logger, silenced");
  // Both refused paths come before the good one: they show that a failed attempt does not use up
  // the single install, and after a success they would be refused anyway.
  if (init_logger(LogLevel::info, folder.string())) return fail("a folder opened as log file");
  if (init_logger(LogLevel::info, (folder / "missing" / "log.txt").string())) {
    return fail("a log file in a missing folder");
  }
  const auto path = folder / "log.txt";
  if (!init_logger(LogLevel::info, path.string())) return fail("first install");
  if (init_logger(LogLevel::info, path.string())) return fail("second install");
  spdlog::debug("dropped debug line");
  spdlog::warn("[MAIN] a warning {}", 42);
  std::thread([] { spdlog::error("from a worker"); }).join();

  const std::string text = read_file(path);
  const std::string_view rest =
      "[WARN] [00:00:00] <main> [MAIN] a warning 42\n"
      "[ERROR] [00:00:00] <->   from a worker\n";
  // The first line carries the start time and can only be checked for its shape; everything after
  // it must match to the byte, which needs the child to log within its first second.
  const auto first_end = text.find('\n');
  if (first_end == std::string::npos || !testing::is_epoch_line(text.substr(0, first_end + 1)) ||
      text.substr(first_end + 1) != rest) {
    std::fprintf(stderr, "log file:\n%s", text.c_str());
    return fail("log file content");
  }
  return 0;
}

TEST(InitLogger, WritesInfoAndAboveToTheFileOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir folder;
  // Inside tivver, testing:: means the helpers' namespace, so GoogleTest's own needs the leading
  // colons.
  EXPECT_EXIT(std::_Exit(logger_lifecycle(folder.path)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tivver
