/*
 * Checks when a timer asks for a stop, through a raised flag, a spent limit or a NaN limit, and
 * what its copies keep.
 */
#include "rectangle/opttools/timer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace opttools {
namespace {

// Moves the steady clock past `start`. Without the pause the elapsed time could still be 0, which
// is within a limit of 0.0, and the timer would not end.
void let_time_pass() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

TEST(OpttoolsTimer, AFreshTimerRunsUntilAFlagIsRaised)
{
    Timer timer;
    let_time_pass();
    EXPECT_FALSE(timer.needs_to_end());

    std::atomic<bool> end{false};
    timer.add_end_boolean(&end);
    EXPECT_FALSE(timer.needs_to_end());
    end = true;
    EXPECT_TRUE(timer.needs_to_end());
}

TEST(OpttoolsTimer, TimeLimits)
{
    Timer timer;
    timer.time_limit = 0.0;
    let_time_pass();
    EXPECT_TRUE(timer.needs_to_end());
    EXPECT_GT(timer.elapsed_time(), 0.0);

    timer.time_limit = 3600.0;
    EXPECT_FALSE(timer.needs_to_end());

    timer.time_limit = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(timer.needs_to_end());
}

TEST(OpttoolsTimer, CopiesShareStartLimitAndOnlyTheFlagsKnownAtCopyTime)
{
    Timer timer;
    timer.time_limit = 10.0;
    std::atomic<bool> end{true};

    // Copied while the flag list is empty, so the flag added next, already true, reaches only
    // `after`.
    const Timer before = timer;
    timer.add_end_boolean(&end);
    const Timer after = timer;

    EXPECT_FALSE(before.needs_to_end());
    EXPECT_TRUE(after.needs_to_end());
    EXPECT_EQ(before.start, timer.start);
    EXPECT_EQ(after.time_limit, 10.0);
}

}  // namespace
}  // namespace opttools
