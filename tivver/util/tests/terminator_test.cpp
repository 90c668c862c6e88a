#include "tivver/util/terminator.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace tivver {
namespace {

TEST(Terminator, StopsOnSoftStopInterruptOrPassedDeadline) {
  Terminator terminator;
  EXPECT_FALSE(terminator.should_stop());

  terminator.interrupt_flag->store(true);
  EXPECT_TRUE(terminator.should_stop());
  // Arming the next phase forgets the interrupt.
  terminator.arm_deadline({3600, 0});
  EXPECT_FALSE(terminator.should_stop());

  terminator.arm_deadline({0, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(terminator.should_stop());

  // A limit past the clock's range is no deadline at all.
  terminator.arm_deadline({std::numeric_limits<std::uint64_t>::max(), 999'999'999});
  EXPECT_FALSE(terminator.deadline.has_value());
  EXPECT_FALSE(terminator.should_stop());

  // The soft stop is for good: arming a deadline does not clear it.
  terminator.soft_stop_flag->store(true);
  terminator.arm_deadline({3600, 0});
  EXPECT_TRUE(terminator.should_stop());
}

TEST(Terminator, RunBudgetBoundsEveryPhase) {
  Terminator terminator;
  terminator.start_run({3600, 0});
  EXPECT_FALSE(terminator.should_stop());
  // A phase of 1000 s that must leave 3000 s to the next one ends within 600 s.
  terminator.arm_deadline({1000, 0}, {3000, 0});
  ASSERT_TRUE(terminator.deadline.has_value());
  EXPECT_LE(*terminator.deadline - std::chrono::steady_clock::now(), std::chrono::seconds(600));
  EXPECT_GT(*terminator.deadline - std::chrono::steady_clock::now(), std::chrono::seconds(590));
  // Without a deadline of its own the phase still ends with the run.
  terminator.arm_deadline({std::numeric_limits<std::uint64_t>::max(), 0});
  ASSERT_TRUE(terminator.deadline.has_value());
  EXPECT_LE(*terminator.deadline, *terminator.run_deadline);

  terminator.start_run({0, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(terminator.run_time_spent());
  EXPECT_TRUE(terminator.should_stop());
  // A spent budget is not given back by arming a phase, whatever its reserve.
  terminator.arm_deadline({3600, 0}, {std::numeric_limits<std::uint64_t>::max(), 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(terminator.should_stop());
}

// A step that cannot be cut short is not started when the phase or the run ends before it.
TEST(Terminator, EndsWithinASpanOfEitherDeadline) {
  using std::chrono::hours;
  using std::chrono::minutes;
  Terminator terminator;
  EXPECT_FALSE(terminator.ends_within(hours(1000)));  // no deadline at all

  terminator.arm_deadline({3600, 0});
  EXPECT_FALSE(terminator.ends_within(minutes(59)));
  EXPECT_TRUE(terminator.ends_within(minutes(61)));

  terminator.start_run({600, 0});
  EXPECT_FALSE(terminator.ends_within(minutes(9)));
  EXPECT_TRUE(terminator.ends_within(minutes(11)));
  EXPECT_TRUE(terminator.ends_within(std::chrono::steady_clock::duration::max()));
}

}  // namespace
}  // namespace tivver
