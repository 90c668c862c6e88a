/*
 * Table-driven checks of turning a double into whole seconds plus nanoseconds and of adding such a
 * limit to a steady clock instant, with inputs picked at the edges: rounding that carries,
 * negative and NaN input, and values too large to hold.
 */
#include "tivver/util/duration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tivver {
namespace {

TEST(DurationFromSeconds, RoundsToTheNearestNanosecond) {
  struct Case {
    double seconds;
    Duration expected;
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {0.0, {0, 0}},
      {600.0 * 0.800000011920929, {480, 7153}},  // 480.00000715255737
      {600.0 * 0.20000000298023224, {120, 1788}},
      {1.9999999999, {2, 0}},  // the rounding carries into the seconds
      {0.5, {0, 500'000'000}},
      {-3.0, {0, 0}},
      {std::nan(""), {0, 0}},
      {1e30, {kMax, 999'999'999}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(duration_from_seconds(c.seconds), c.expected) << c.seconds;
  }
}

TEST(InstantAfter, AddsTheLimitOrGivesNothingPastTheClocksRange) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(instant_after(start, {2, 500}),
            start + std::chrono::seconds(2) + std::chrono::nanoseconds(500));
  EXPECT_EQ(instant_after(start, {0, 0}), start);
  EXPECT_FALSE(instant_after(start, {std::numeric_limits<std::uint64_t>::max(), 0}));
  // Just past the largest representable instant.
  const auto room = std::numeric_limits<std::int64_t>::max() - start.time_since_epoch().count();
  // The division reads the clock's count as nanoseconds and rounds down, so one second more than
  // this is sure to pass the end of the range and one second less is sure to fit.
  const auto room_seconds = static_cast<std::uint64_t>(room) / 1'000'000'000;
  EXPECT_FALSE(instant_after(start, {room_seconds + 1, 0}));
  EXPECT_TRUE(instant_after(start, {room_seconds - 1, 0}));
}

}  // namespace
}  // namespace tivver
