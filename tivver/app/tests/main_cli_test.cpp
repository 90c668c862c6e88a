/*
 * Checks how read_main_cli turns a list of arguments, without the program name, into either a
 * filled MainCli or a CliExit with an exit code and the text for each output stream. It is called
 * directly and starts no process, so refusals and help are examined as plain values. Most command
 * lines are written as one string and split by words(). Accepted ones are compared with a whole
 * expected record, so an option that also changes a field it should leave alone fails the test.
 */
#include "tivver/app/main_cli.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tivver {
namespace {

// Splits at white space and knows no quoting, so an argument that is empty or contains a space
// cannot be written this way. An empty line gives an empty list, which stands for a call without
// arguments.
std::vector<std::string> words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// The cases cover a missing input, clashing or incomplete time limits, malformed and out-of-range
// numbers, values given to a flag, repeated options and unknown words. The separation 1e39 is an
// ordinary number as a double but lies above the largest float, about 3.4e38, so it is refused
// like "inf".
TEST(ReadMainCli, RefusesBadCommandLinesWithExitCodeTwo) {
  const std::string_view refused[] = {
      "",
      "-t 60",
      "-i a -t 60 -e 40 -c 20",
      "-i a -t 60 -e 40",
      "-i a -e 40",
      "-i a -c 20",
      "-i a -t 1.5",
      "-i a -t -1",
      "-i a -t 18446744073709551616",
      "-i a -t 1e3",
      "-i a -s abc",
      "-i a -s",
      "-i a --workers 0",
      "-i a --workers -2",
      "-i a --workers 2.5",
      "-i a -x true",
      "-i a -x -x",
      "-i a --early-termination=false",
      "-i a -i b",
      "-i a -t 1 -t 2",
      "-i a --min-item-separation abc",
      "-i a --min-item-separation -0.5",
      "-i a --min-item-separation nan",
      "-i a --min-item-separation inf",
      "-i a --min-item-separation 1e39",
      "-i a --unknown",
      "-i a stray",
      "-i a -V",
      "-i a --version",
  };
  for (auto line : refused) {
    const auto result = read_main_cli(words(line));
    ASSERT_TRUE(std::holds_alternative<CliExit>(result)) << line;
    const auto& exit = std::get<CliExit>(result);
    EXPECT_EQ(exit.exit_code, kUsageExitCode) << line;
    // A refusal leaves standard output empty; the usage text belongs to standard error.
    EXPECT_TRUE(exit.out.empty()) << line;
    EXPECT_NE(exit.err.find("Usage: tivver"), std::string::npos) << line << "\n" << exit.err;
  }
  // The byte 0xFF occurs nowhere in valid UTF-8, so an input path that contains it is refused. The
  // dot after it also ends the hex escape.
  const std::vector<std::string> not_utf8 = {"-i", "\xFF.json"};
  EXPECT_TRUE(std::holds_alternative<CliExit>(read_main_cli(not_utf8)));
}

TEST(ReadMainCli, FillsTheRecordFromAcceptedCommandLines) {
  struct Case {
    std::string_view line;
    void (*expect)(MainCli&);  // what the line sets besides the input "in.json"
  };
  // The seed 18446744073709551615 is 2^64 - 1, the largest accepted value; the refused list holds
  // its successor as a time. A time or separation of 0 must be stored as given, distinct from an
  // option left out. The lines also vary the order of options and use the form with an equals
  // sign.
  const Case cases[] = {
      {"-i in.json", [](MainCli&) {}},
      {"-i in.json -t 60", [](MainCli& c) { c.global_time = 60; }},
      {"-i in.json -t 0", [](MainCli& c) { c.global_time = 0; }},
      {"--input=in.json -e 40 -c 20",
       [](MainCli& c) {
         c.exploration = 40;
         c.compression = 20;
       }},
      {"-x -i in.json -t +7",
       [](MainCli& c) {
         c.early_termination = true;
         c.global_time = 7;
       }},
      {"-i in.json --early-termination -s 18446744073709551615",
       [](MainCli& c) {
         c.early_termination = true;
         c.rng_seed = 18446744073709551615ULL;
       }},
      {"-i in.json --workers +4", [](MainCli& c) { c.workers = 4; }},
      {"-i in.json --min-item-separation 0.25", [](MainCli& c) { c.min_item_separation = 0.25f; }},
      {"-i in.json --min-item-separation 0", [](MainCli& c) { c.min_item_separation = 0.0f; }},
      {"--rng-seed 42 --global-time 30 -i in.json",
       [](MainCli& c) {
         c.rng_seed = 42;
         c.global_time = 30;
       }},
  };
  for (const auto& c : cases) {
    const auto result = read_main_cli(words(c.line));
    // The error text is fetched only when the assertion fails, which is when the variant holds a
    // CliExit; fetching it from an accepted result would throw.
    ASSERT_TRUE(std::holds_alternative<MainCli>(result)) << c.line << "\n"
                                                         << std::get<CliExit>(result).err;
    // Starts from a default record, so every field that the case does not set must still have its
    // default in the result.
    MainCli expected;
    expected.input = "in.json";
    c.expect(expected);
    EXPECT_EQ(std::get<MainCli>(result), expected) << c.line;
  }
}

// Both spellings of the flag must succeed without an input, although the input is otherwise
// required.
TEST(ReadMainCli, HelpListsTheEightOptionsInOrder) {
  for (const char* flag : {"-h", "--help"}) {
    const auto result = read_main_cli(std::vector<std::string>{flag});
    ASSERT_TRUE(std::holds_alternative<CliExit>(result));
    const auto& exit = std::get<CliExit>(result);
    EXPECT_EQ(exit.exit_code, 0);
    EXPECT_TRUE(exit.err.empty());
    const std::string_view in_order[] = {
        "-i,--input INPUT",
        "Path to the input JSON file, or a solution JSON file for warm starting",
        "-t,--global-time GLOBAL_TIME",
        "Set a global time limit (in seconds)",
        "-e,--exploration EXPLORATION",
        "Set the exploration phase time limit (in seconds)",
        "-c,--compression COMPRESSION",
        "Set the compression phase time limit (in seconds)",
        "-x,--early-termination",
        "Enable early termination of the optimization process",
        "-s,--rng-seed RNG_SEED",
        "Fixed seed for the random number generator",
        "--min-item-separation MIN_ITEM_SEPARATION",
        "Minimum distance between items and other hazards",
        "--workers WORKERS",
        "Number of worker threads used by the separator",
        "-h,--help",
    };
    // Each search begins where the previous match ended, so a text that is present but out of
    // order is not found. A match of the 16 characters "-i,--input INPUT" at position 40, for
    // example, makes the next search start at 56.
    std::size_t from = 0;
    for (auto text : in_order) {
      const auto at = exit.out.find(text, from);
      ASSERT_NE(at, std::string::npos) << text << "\n" << exit.out;
      from = at + text.size();
    }
    // Agrees with the refused list, where -V and --version are unknown options.
    EXPECT_EQ(exit.out.find("version"), std::string::npos);
  }
}

}  // namespace
}  // namespace tivver
