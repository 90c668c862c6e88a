/*
 * Pins how the command line's time options become the time limits of exploration and compression.
 * A helper builds the options, and each result is compared down to the nanosecond for both
 * arithmetics. Three combinations are accepted: a global limit alone, both phase limits together,
 * or no limit at all.
 */
#include "tivver/app/phase_times.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tivver {
namespace {

using Seconds = std::optional<std::uint64_t>;

// An empty argument means the option was not given, which differs from 0: a global limit of 0
// yields two zero phases and still counts as given.
MainCli time_options(Seconds global_time, Seconds exploration, Seconds compression) {
  MainCli cli;
  cli.global_time = global_time;
  cli.exploration = exploration;
  cli.compression = compression;
  return cli;
}

TEST(FixPhaseTimes, SplitsAGlobalLimitInEachBuildsArithmetic) {
  struct Case {
    MainCli cli;
    TimeArithmetic arithmetic;
    PhaseTimes expected;
  };
  constexpr auto kDouble = TimeArithmetic::double_precision;
  constexpr auto kSingle = TimeArithmetic::single_precision;
  // The extra nanoseconds come from widening 0.8f and 0.2f to double: 30 x 0.8000000119 is 24 s
  // and 358 ns, while in single precision the product rounds to exactly 24. Without options the
  // total is 600 s, split into 480 and 120.
  const Case cases[] = {
      {time_options(30, {}, {}), kDouble, {{24, 358}, {6, 89}, true}},
      {time_options(30, {}, {}), kSingle, {{24, 0}, {6, 0}, true}},
      {time_options(1, {}, {}), kDouble, {{0, 800'000'012}, {0, 200'000'003}, true}},
      {time_options(1, {}, {}), kSingle, {{0, 800'000'012}, {0, 200'000'003}, true}},
      {time_options(0, {}, {}), kSingle, {{0, 0}, {0, 0}, true}},
      {time_options({}, 40, 20), kSingle, {{40, 0}, {20, 0}, true}},
      {time_options({}, {}, {}), kDouble, {{480, 7153}, {120, 1788}, false}},
      {time_options({}, {}, {}), kSingle, {{480, 0}, {120, 0}, false}},
  };
  for (const auto& c : cases) {
    const auto times = fix_phase_times(c.cli, c.arithmetic);
    ASSERT_TRUE(times.has_value());
    EXPECT_EQ(times->exploration, c.expected.exploration);
    EXPECT_EQ(times->compression, c.expected.compression);
    EXPECT_EQ(times->time_limit_given, c.expected.time_limit_given);
  }
}

TEST(FixPhaseTimes, TheLargestLimitStillSplits) {
  const auto times =
      fix_phase_times(time_options(std::numeric_limits<std::uint64_t>::max(), {}, {}),
                      TimeArithmetic::double_precision);
  ASSERT_TRUE(times.has_value());
  // The bounds sit just under 80% and 20% of 2^64 - 1, so a part that wrapped around would fail.
  EXPECT_GT(times->exploration.seconds, 14'757'395'000'000'000'000ULL);
  EXPECT_GT(times->compression.seconds, 3'689'348'000'000'000'000ULL);
}

TEST(FixPhaseTimes, RefusesOtherCombinations) {
  const MainCli refused[] = {time_options(1, 1, {}), time_options(1, 1, 1), time_options({}, 1, {}),
                             time_options({}, {}, 1)};
  for (const auto& cli : refused) {
    EXPECT_FALSE(fix_phase_times(cli, TimeArithmetic::double_precision).has_value());
  }
}

}  // namespace
}  // namespace tivver
