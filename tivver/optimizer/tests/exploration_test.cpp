/*
 * Runs the exploration phase on rows of squares whose narrowest possible width is known, and
 * checks the solutions it returns against the lines it logs. A row without overlaps goes into a
 * separator with a fixed seed, the phase narrows it under a short configuration, and the tests
 * read back the feasible solutions and the captured log. The two functions that order and sample
 * the solution pool are checked on their own with tables. The counts depend on the exact wording
 * of the log lines.
 */
#include "tivver/optimizer/exploration.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "../../geometry/tests/log_capture.hpp"
#include "optimizer_fixtures.hpp"

namespace tivver::optimizer {
namespace {

using geometry::testing::LogCapture;
using testing::lines_with;
using testing::placed;

// With nullopt no number of failures ends the phase, so a test that passes it needs another way
// out, such as a stop flag set beforehand.
ExplorationConfig quick_exploration(std::optional<std::uint64_t> max_failures) {
  ExplorationConfig config = kDefaultEngineConfig.exploration;
  config.max_consecutive_failed_attempts = max_failures;
  config.shrink_step = 0.01f;
  config.separator = testing::quick_separator();
  return config;
}

// Squares of 2 x 2 side by side in a strip 2.5 high (no two fit above each other) with 0.05
// between neighbours and 0.025 to the ends: the strip can narrow to 2 x count, never below.
layout::SPProblem row_of_squares(std::uint64_t count) {
  std::vector<std::pair<std::uint64_t, geometry::Point>> items;
  for (std::uint64_t i = 0; i < count; ++i) {
    // For i = 0 the square spans x 0.025 to 2.025, for i = 1 it spans 2.075 to 4.075. Vertically
    // each spans 0.25 to 2.25 of the 2.5 height.
    items.push_back({0, {1.025f + 2.05f * static_cast<float>(i), 1.25f}});
  }
  return placed(testing::squares(count, 2, 2.5f, 2.05f * static_cast<float>(count)), items);
}

struct Explored {
  std::vector<layout::SPSolution> feasible;
  std::string log;
};

Explored explore(layout::SPProblem start, const ExplorationConfig& config,
                 bool stop_requested = false) {
  LogCapture log;
  // Has to be taken before start is moved into the separator below.
  const layout::SPInstance instance = start.instance();
  Separator separator =
      Separator::build(std::move(start), Xoshiro256PlusPlus::from_seed(3), config.separator);
  Terminator terminator;
  terminator.soft_stop_flag->store(stop_requested);
  SvgExporter exporter = testing::no_drawings();
  std::vector<layout::SPSolution> feasible =
      exploration_phase(instance, separator, exporter, terminator, config);
  return {std::move(feasible), log.text()};
}

// A loss of 2 put into {1, 2, 2} goes to index 2, between the two equal entries. Without an equal
// entry the position is the plain sorted one, and an empty pool gives 0.
TEST(Exploration, PoolInsertionGoesBeforeTheLastEqualLoss) {
  struct Case {
    std::vector<float> losses;
    float loss;
    std::size_t position;
  };
  const Case cases[] = {
      {{}, 5, 0},         {{1, 2, 2}, 2, 2}, {{1, 2, 2}, 1.5f, 1}, {{1, 1, 1, 1}, 1, 3},
      {{1}, 1, 0},        {{1}, 0.5f, 0},    {{1}, 3, 1},          {{1, 2, 3, 4, 5}, 9, 5},
      {{1, 2, 3, 4, 5}, 0, 0},
  };
  for (const Case& c : cases) {
    struct Entry {
      float loss;
    };
    std::vector<Entry> pool;
    for (const float loss : c.losses) pool.push_back({loss});
    EXPECT_EQ(pool_insert_position(pool, c.loss), c.position)
        << ::testing::PrintToString(c.losses) << " + " << c.loss;
  }
}

// The cases fit |z| x 0.25 x length, cut to a whole number and capped at the last index: 2.1 x
// 0.25 x 10 = 5.25 gives 5, and 100 in a pool of 4 gives 3. The sign of z does not matter.
TEST(Exploration, RestartIndexFavoursTheLowestLoss) {
  struct Case {
    double z;
    std::size_t pool_length;
    std::size_t index;
  };
  const Case cases[] = {{0.99, 4, 0}, {-0.99, 4, 0}, {-3.0, 4, 3}, {100.0, 4, 3}, {100.0, 1, 0},
                        {2.1, 10, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(pool_restart_index(c.z, 0.25f, c.pool_length), c.index) << c.z;
  }
  // An infinite deviation ends the process with code 101 and a message naming the setting, so the
  // call runs as a death test.
  EXPECT_EXIT(pool_restart_index(0.5, std::numeric_limits<float>::infinity(), 3),
              ::testing::ExitedWithCode(101), "solution_pool_stddev");
}

TEST(Exploration, NarrowsUntilTheTenthFailureInARow) {
  const layout::SPProblem start = row_of_squares(3);
  const Explored run = explore(start, quick_exploration(10));

  // The start, then every narrower feasible solution; all free of overlap.
  ASSERT_GE(run.feasible.size(), 2u);
  for (std::size_t i = 0; i < run.feasible.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(run.feasible[i].strip.width(), run.feasible[i - 1].strip.width());
    }
    // A fresh problem and a tracker built from its layout keep this check independent of the
    // separator's own bookkeeping.
    layout::SPProblem check(start.instance());
    check.restore_solution(run.feasible[i]);
    EXPECT_EQ(quantify::CollisionTracker::from_layout(check.layout()).overlap_sum(), 0.0f) << i;
  }
  EXPECT_EQ(run.feasible.front().strip.width(), start.strip().width());
  EXPECT_GT(run.feasible.back().strip.width(), 6.0f);

  // The tenth failure ends the phase before another restart, so ten failures go with nine restarts
  // and nine swaps.
  EXPECT_EQ(lines_with(run.log, "[EXPL] unable to reach feasibility").size(), 10u) << run.log;
  EXPECT_EQ(lines_with(run.log, "[EXPL] starting solution ").size(), 9u);
  EXPECT_EQ(lines_with(run.log, "[EXPL] disrupting by swapping").size(), 9u);
  // The start is in the list without having been found by a separation, hence one line fewer than
  // solutions.
  EXPECT_EQ(lines_with(run.log, "[EXPL] feasible solution found!").size(),
            run.feasible.size() - 1);
  const auto limit = lines_with(run.log, "[EXPL] max consecutive failed attempts");
  ASSERT_EQ(limit.size(), 1u);
  EXPECT_EQ(limit[0], "info [EXPL] max consecutive failed attempts (10), terminating");
  const auto started = lines_with(run.log, "[EXPL] starting optimization");
  ASSERT_EQ(started.size(), 1u);
  // Three squares of area 4 cover 12 of 6.15 x 2.5 = 15.375, which is 78.049%.
  EXPECT_EQ(started[0], "info [EXPL] starting optimization with initial width: 6.150 (78.049%)");
  const auto shrink = lines_with(run.log, "[EXPL] shrinking strip by 1%: 6.150 -> ");
  EXPECT_EQ(shrink.size(), 1u) << run.log;
}

TEST(Exploration, OneItemIsNeverDisrupted) {
  const Explored run = explore(row_of_squares(1), quick_exploration(3));
  EXPECT_GT(run.feasible.back().strip.width(), 2.0f);
  const auto warnings = lines_with(run.log, "[DSRP]");
  // Disruption is tried after the first and the second failure; the third one ends the phase, so
  // two warnings appear, not three.
  ASSERT_EQ(warnings.size(), 2u) << run.log;
  EXPECT_EQ(warnings[0], "warning [DSRP] cannot disrupt solution with less than 2 items");
}

TEST(Exploration, AStopBeforeTheFirstAttemptReturnsTheStart) {
  const Explored run = explore(row_of_squares(3), quick_exploration(std::nullopt), true);
  ASSERT_EQ(run.feasible.size(), 1u);
  EXPECT_EQ(testing::placements(run.feasible[0].layout_snapshot),
            testing::placements(row_of_squares(3)));
  const auto explored = lines_with(run.log, "[EXPL]");
  // Just the opening and the closing line remain, and the missing [SEP] lines below show that no
  // separation was started.
  ASSERT_EQ(explored.size(), 2u) << run.log;
  EXPECT_EQ(explored[1], "info [EXPL] finished, best feasible solution: width: 6.150 (78.049%)");
  EXPECT_TRUE(lines_with(run.log, "[SEP]").empty());
}

}  // namespace
}  // namespace tivver::optimizer
