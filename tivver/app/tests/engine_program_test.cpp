// Runs the engine program as the desktop program does: in a folder of its own, with a
// command line, reading its exit code, output and log.
#include "engine_runner.hpp"
#include "tivver/util/tests/log_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tivver {
namespace {

using testing::ChildResult;
using testing::TempDir;

// The program's working directory is the given folder, so relative names such as "in.json" and
// "output" resolve inside it and tests with separate folders do not meet.
ChildResult run_engine(const TempDir& folder, std::vector<std::string> arguments) {
  return testing::run_engine_program(TIVVER_PROGRAM_PATH, folder, std::move(arguments));
}

std::string log_of(const TempDir& folder) {
  return testing::read_file(folder.path / "output" / "log.txt");
}

// The log's lines with their 25-character prefixes removed.
std::vector<std::string> messages(const std::string& log) {
  // The prefix "[WARN] [00:00:00] <main> " counts 6 + 1 + 10 + 1 + 6 + 1 = 25 characters. A line
  // no longer than that becomes an empty string instead of being dropped, so the indexes still
  // match the log's lines.
  std::vector<std::string> result;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    result.push_back(line.size() > 25 ? line.substr(25) : "");
  return result;
}

// The log is opened before the arguments are read, so its first line is there even though the run
// is refused. Standard output equals the log, which shows that the usage text went to standard
// error alone.
TEST(EngineProgram, NoArgumentsIsAUsageErrorAfterTheEpochLine) {
  TempDir folder;
  const auto run = run_engine(folder, {});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(testing::is_epoch_line(run.out)) << run.out;
  EXPECT_EQ(log_of(folder), run.out);
  EXPECT_NE(run.err.find("--input"), std::string::npos) << run.err;
}

// Help was asked for, so it goes to standard output and counts as success, unlike the usage error
// above.
TEST(EngineProgram, HelpExitsWithZero) {
  TempDir folder;
  const auto run = run_engine(folder, {"-h"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("--min-item-separation MIN_ITEM_SEPARATION"), std::string::npos)
      << run.out;
}

// No in.json exists in these folders. Exit code 2 instead of 1 therefore shows that the refusal
// came before the input was opened. Among the cases are a global time mixed with phase times, one
// phase time without the other, and 18446744073709551616, which is 2^64 and so one more than an
// unsigned 64-bit number can hold.
TEST(EngineProgram, RefusedCommandLinesExitWithTwo) {
  const std::vector<std::vector<std::string>> refused = {
      {"-i", "in.json", "-t", "60", "-e", "40", "-c", "20"},
      {"-i", "in.json", "-e", "40"},
      {"-i", "in.json", "-t", "1.5"},
      {"-i", "in.json", "-t", "-1"},
      {"-i", "in.json", "-t", "18446744073709551616"},
      {"-i", "in.json", "-s", "abc"},
      {"-i", "in.json", "--workers", "0"},
      {"-i", "in.json", "-x", "true"},
      {"-i", "in.json", "--min-item-separation", "-1"},
      {"-i", "in.json", "--min-item-separation", "inf"},
  };
  for (const auto& arguments : refused) {
    // A new folder for each case keeps a log from an earlier case from satisfying the check below.
    TempDir folder;
    const auto run = run_engine(folder, arguments);
    EXPECT_EQ(run.exit_code, 2) << arguments.back() << "\n" << run.err;
    // The log holds its first line only.
    EXPECT_TRUE(testing::is_epoch_line(log_of(folder))) << log_of(folder);
  }
}

// The missing file is the probe: exit code 1 with this report can only be reached once the command
// line has been accepted. A leading plus sign and a time of 0 are both valid.
TEST(EngineProgram, AcceptedOptionsGoOnToReadTheInput) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"-i", "nofile", "--workers", "+4"}, {"-i", "nofile", "-t", "0"}}) {
    TempDir folder;
    const auto run = run_engine(folder, arguments);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("Error: could not read input file\n")) << run.err;
  }
}

TEST(EngineProgram, LogsTheStartUpInOrderAndFailsOnAMissingInput) {
  TempDir folder;
  const auto run = run_engine(folder, {"-i", "nofile", "-t", "30", "-s", "42", "-x", "--workers",
                                       "5", "--min-item-separation", "0.5"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "Error: could not read input file\nCaused by: No such file or directory\n");
  const std::string log = log_of(folder);
  EXPECT_EQ(log, run.out);
  const auto lines = messages(log);
  // One first line, four overrides, the phase times, the seed and the system time make eight. The
  // assertion stops the test here on any other count, since the lines below are read by index.
  ASSERT_EQ(lines.size(), 8u) << log;
  EXPECT_TRUE(lines[0].starts_with("[EPOCH]: "));
  EXPECT_EQ(lines[1], "[MAIN] early termination enabled!");
  EXPECT_EQ(lines[2], "[MAIN] overriding RNG seed: 42");
  EXPECT_EQ(lines[3], "[MAIN] overriding minimum item separation: 0.5");
  EXPECT_EQ(lines[4], "[MAIN] overriding separator worker count: 5");
  EXPECT_EQ(lines[5], "[MAIN] configured to explore for 24s and compress for 6s");
  EXPECT_EQ(lines[6], "[MAIN] using seed: 42");
  // The text "[MAIN] system time: " is 20 characters long, so the time stamp starts at index 20.
  // The prefix is tested first because substr throws when the line is shorter than that.
  EXPECT_TRUE(lines[7].starts_with("[MAIN] system time: ") &&
              testing::is_rfc3339_utc(std::string_view(lines[7]).substr(20)))
      << lines[7];
  // Searches the raw log, because messages() cuts off the level and the rest of the prefix.
  EXPECT_TRUE(log.find("[WARN] [00:00:00] <main> [MAIN] early termination enabled!\n") !=
              std::string::npos);
}

// Both runs share one folder on purpose, so the second one finds the log of the first.
TEST(EngineProgram, WithoutTimeOrSeedUsesTheDefaultsAndAFreshSeed) {
  TempDir folder;
  std::vector<std::string> seeds;
  for (int run_number = 0; run_number < 2; ++run_number) {
    const auto run = run_engine(folder, {"-i", "nofile"});
    EXPECT_EQ(run.exit_code, 1);
    // Each run's log replaces the former one.
    const auto lines = messages(log_of(folder));
    // Five lines are one run's worth: first line, missing time limit, phase times, seed and system
    // time. A log that was appended to would hold ten in the second round.
    ASSERT_EQ(lines.size(), 5u) << log_of(folder);
    EXPECT_EQ(lines[1], "[MAIN] no time limit specified");
    EXPECT_EQ(lines[2], "[MAIN] configured to explore for 480s and compress for 120s");
    const std::string_view seed_line = "[MAIN] no seed provided, using: ";
    ASSERT_TRUE(lines[3].starts_with(seed_line)) << lines[3];
    const std::string seed = lines[3].substr(seed_line.size());
    EXPECT_FALSE(seed.empty());
    // Digits only, so the logged seed has the form that the seed option accepts.
    EXPECT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << seed;
    seeds.push_back(seed);
  }
  EXPECT_NE(seeds[0], seeds[1]);
}

TEST(EngineProgram, ReportsInputThatIsNoDocument) {
  TempDir folder;
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // program starts. It is well-formed JSON that lacks a required field, which makes the parse fail
  // and not the reading.
  std::ofstream(folder.path / "in.json") << R"({"name": "demo", "items": []})";
  const auto run = run_engine(folder, {"-i", "in.json", "-t", "1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(
      run.err.starts_with("Error: could not parse instance from input file\n"
                          "Caused by: missing field `strip_height` at line 1"))
      << run.err;
}

TEST(EngineProgram, AnOutputFolderOrLogFileThatCannotBeMadeEndsTheRun) {
  {
    TempDir folder;
    // A folder named log.txt survives the start-up's unlink, so opening the log is what fails.
    std::filesystem::create_directories(folder.path / "output" / "log.txt");
    const auto run = run_engine(folder, {"-i", "in.json"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with(
        "Error: could not open log file output/log.txt\nCaused by: Is a directory"))
        << run.err;
    // Not even the log's first line may appear, since the logger was never set up.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  {
    TempDir folder;
    // Here the folder cannot be created. The cause is the system's own wording, so only the start
    // of the report is checked.
    std::ofstream(folder.path / "output") << "a file where the folder belongs";
    const auto run = run_engine(folder, {"-i", "in.json"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with("Error: ")) << run.err;
  }
}

}  // namespace
}  // namespace tivver
