/*
 * Checks the counter that bounds long computations: steps are added one by one or several at once,
 * and a tick fails once the total passes the limit or the stop flag is set. Tests near a limit
 * start the counter just below it rather than counting up.
 */
#include "frames/frame_work_budget.hpp"

#include <gtest/gtest.h>

namespace brennholt::frames {
namespace {

std::string outcome(const FrameStatus& status) { return status ? "ok" : status.error(); }

TEST(FrameWorkBudget, TheLimitIsTestedBeforeTheStopFlag) {
  std::atomic<bool> stop{false};
  FrameWorkBudget budget(stop);
  EXPECT_EQ(outcome(budget.tick(kFrameWorkLimit - 1)), "ok");
  EXPECT_EQ(outcome(frame_work_tick(budget)), "ok");  // step 100,000,000
  EXPECT_EQ(budget.counter(), 100'000'000u);
  stop = true;
  // The flag is set as well, but the error names the limit.
  EXPECT_EQ(outcome(frame_work_tick(budget)), "Frame drilling work limit");  // step 100,000,001

  FrameWorkBudget stopped(stop);
  EXPECT_EQ(outcome(frame_work_tick(stopped)), "stopped");
  EXPECT_EQ(stopped.counter(), 1u);
}

TEST(FrameWorkBudget, FoldedStepsFailLikeSingleOnes) {
  std::atomic<bool> stop{false};
  FrameWorkBudget budget(stop, kFrameWorkLimit - 3);
  EXPECT_EQ(outcome(budget.tick(3)), "ok");
  FrameWorkBudget over(stop, kFrameWorkLimit - 3);
  EXPECT_EQ(outcome(over.tick(4)), "Frame drilling work limit");
  EXPECT_EQ(outcome(budget.tick(0)), "ok");
}


TEST(FrameWorkBudget, CountersOfTheirOwnAndStepsUnderAnotherLimit) {
  std::atomic<bool> stop{false};
  FrameWorkBudget pieces(stop, 0, {50, "Frame piece work limit"});
  EXPECT_EQ(outcome(pieces.tick(50)), "ok");
  EXPECT_EQ(outcome(pieces.tick()), "Frame piece work limit");
  // One counter, two limits: the traces and their graph.
  FrameWorkBudget traces(stop, 10);
  // 10 + 2 = 12 still fits; the next step makes 13 and fails, yet stays counted, so the plain
  // tick, held to the counter's own larger limit, ends at 14.
  EXPECT_EQ(outcome(traces.tick_within({12, "Frame graph work limit"}, 2)), "ok");
  EXPECT_EQ(outcome(traces.tick_within({12, "Frame graph work limit"})), "Frame graph work limit");
  EXPECT_EQ(outcome(traces.tick()), "ok");
  EXPECT_EQ(traces.counter(), 14u);
}

}  // namespace
}  // namespace brennholt::frames
