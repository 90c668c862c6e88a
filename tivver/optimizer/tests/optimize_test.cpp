/*
 * Runs the whole optimisation on one small instance and checks its result, its log and how far it
 * advanced the random generator. Settings with zero time limits expose the starting layout
 * unchanged, while settings that end by failure counts let the exploration and compression do real
 * work. The starting layout comes either from the left-bottom fill or from a warm start that an
 * earlier run produced. Counting draws matters because the seeds of the steps come from the
 * caller's generator, so an additional draw would change later results.
 */
#include "tivver/optimizer/optimize.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "../../geometry/tests/log_capture.hpp"
#include "optimizer_fixtures.hpp"
#include "tivver/optimizer/lbf.hpp"
#include "tivver/quantify/collision_tracker.hpp"

namespace tivver::optimizer {
namespace {

using geometry::testing::LogCapture;
using testing::lines_with;
using testing::placements;
using tivver::testing::box_item;

// A few rectangles, one free to rotate, in a strip 6 high; the import's starting width.
layout::SPInstance mixed() {
  // The demands 2 + 3 + 2 make the 7 copies that the message about an unfinished construction
  // counts.
  return tivver::testing::instance({{box_item(0, 3, 2), 2},
                                    {box_item(1, 2, 2, tivver::testing::continuous()), 3},
                                    {box_item(2, 4, 1), 2}},
                                   tivver::testing::strip(6, 24.0f / 6.0f));
}

struct Settings {
  ExplorationConfig exploration = kDefaultEngineConfig.exploration;
  CompressionConfig compression = kDefaultEngineConfig.compression;
};

// Early termination with quick separators that give up soon, and no deadline in reach.
Settings early_termination() {
  // Shared by both phases: a strike ends after 8 iterations without improvement, and a single
  // strike is allowed.
  SeparatorConfig separator = testing::quick_separator();
  separator.iter_no_improvement_limit = 8;
  separator.strike_limit = 1;
  Settings settings;
  // Long enough that failure counts end the phase and not the clock; otherwise two runs with the
  // same seed could stop at different points.
  settings.exploration.time_limit = {600, 0};
  settings.exploration.max_consecutive_failed_attempts = 2;
  settings.exploration.shrink_step = 0.05f;
  settings.exploration.separator = separator;
  settings.compression.time_limit = {600, 0};
  settings.compression.shrink_decay = 0.3f;
  settings.compression.shrink_range = {0.02f, 0.001f};
  settings.compression.separator = separator;
  return settings;
}

// With both limits at zero neither phase gets to narrow the strip, so the result is the starting
// layout itself.
Settings no_time() {
  Settings settings = early_termination();
  settings.exploration.time_limit = {0, 0};
  settings.compression.time_limit = {0, 0};
  return settings;
}

struct Optimized {
  std::expected<layout::SPSolution, std::string> result;
  Xoshiro256PlusPlus generator;  // as the driver left it
  std::string log;
};

// Runs optimize on the mixed instance with a generator made from the seed. The generator is handed
// back beside the result, so that a test can tell how many numbers were drawn.
Optimized optimize_mixed(const Settings& settings, std::uint64_t seed,
        const std::optional<layout::SPSolution>& warm_start = std::nullopt,
        bool stop_requested = false, bool interrupted = false) {
  LogCapture log;
  Xoshiro256PlusPlus generator = Xoshiro256PlusPlus::from_seed(seed);
  SvgExporter exporter = testing::no_drawings();
  Terminator terminator;
  // Both flags are set before the call, so a requested stop is already there at the first poll.
  terminator.soft_stop_flag->store(stop_requested);
  terminator.interrupt_flag->store(interrupted);
  auto result = optimize(mixed(), generator, exporter, terminator, settings.exploration,
                         settings.compression, warm_start);
  return {std::move(result), generator, log.text()};
}

// Gives the state to expect after a number of draws; comparing states counts the draws without
// looking into the driver.
Xoshiro256PlusPlus after_draws(std::uint64_t seed, int draws) {
  Xoshiro256PlusPlus generator = Xoshiro256PlusPlus::from_seed(seed);
  for (int i = 0; i < draws; ++i) generator.next();
  return generator;
}

TEST(Optimize, WithoutTimeTheResultIsTheLeftBottomFill) {
  // Repeats by hand what the driver does first: one draw from the caller's generator seeds the
  // generator of the fill.
  Xoshiro256PlusPlus seeds = Xoshiro256PlusPlus::from_seed(4);
  const layout::SPInstance instance = mixed();
  const layout::SPProblem fill = *lbf_construct(instance, layout::SPProblem(instance),
                                                Xoshiro256PlusPlus::from_seed(seeds.next()),
                                                kLbfSampleConfig);
  const Optimized result = optimize_mixed(no_time(), 4);
  ASSERT_TRUE(result.result) << result.result.error();
  EXPECT_EQ(placements(result.result->layout_snapshot), placements(fill));
  EXPECT_EQ(result.result->strip.width(), fill.strip().width());
  // One draw for the fill and two more, which happen even when there is no time for the phases.
  EXPECT_EQ(result.generator.state(), after_draws(4, 3).state());
  EXPECT_TRUE(lines_with(result.log, "[CMPR] failed").empty());
}

// The starting layout polls the stop controls like every later step: stopped before it is
// complete, the run has no layout and says which step did not finish; with a complete warm
// start, that layout is the answer.
TEST(Optimize, AStopBeforeTheStartingLayoutIsCompleteGivesNoSolution) {
  // The first round sets the soft stop flag alone, the second the interrupt flag alone; each must
  // end the fill by itself.
  for (const bool soft_stop : {true, false}) {
    const Optimized stopped = optimize_mixed(early_termination(), 7, std::nullopt, soft_stop, !soft_stop);
    ASSERT_FALSE(stopped.result) << soft_stop;
    EXPECT_EQ(stopped.result.error(), "the first construction did not finish: 0 of 7 item copies placed");
  }
  // Without time the run still completes its fill, which makes it a source of complete warm
  // starts.
  const layout::SPSolution start = *optimize_mixed(no_time(), 5).result;
  const Optimized warm = optimize_mixed(early_termination(), 6, start, true);
  ASSERT_TRUE(warm.result) << warm.result.error();
  EXPECT_EQ(placements(warm.result->layout_snapshot), placements(start.layout_snapshot));
}

TEST(Optimize, SameSeedSamePlacementsBelowTheDeadline) {
  const Optimized first = optimize_mixed(early_termination(), 21);
  const Optimized second = optimize_mixed(early_termination(), 21);
  EXPECT_EQ(placements(first.result->layout_snapshot), placements(second.result->layout_snapshot));
  EXPECT_EQ(first.result->strip.width(), second.result->strip.width());
  // The exploration narrowed the fill, and the result is free of overlap.
  EXPECT_FALSE(lines_with(first.log, "[EXPL] feasible solution found!").empty());
  // Restoring into a new problem and building the tracker afresh checks the returned solution, not
  // the state the driver kept.
  layout::SPProblem check(mixed());
  check.restore_solution(*first.result);
  EXPECT_EQ(quantify::CollisionTracker::from_layout(check.layout()).overlap_sum(), 0.0f);
}

TEST(Optimize, AWarmStartSkipsTheFillAndDrawsTwice) {
  const layout::SPSolution start = *optimize_mixed(no_time(), 5).result;
  const Optimized warm = optimize_mixed(no_time(), 6, start);
  EXPECT_EQ(lines_with(warm.log, "[OPT] warm starting from provided initial solution").size(), 1u);
  EXPECT_EQ(placements(warm.result->layout_snapshot), placements(start.layout_snapshot));
  EXPECT_EQ(warm.result->strip.width(), start.strip.width());
  // One draw fewer than a run that has to fill: no generator for the construction is needed.
  EXPECT_EQ(warm.generator.state(), after_draws(6, 2).state());
}

TEST(Optimize, AnEmptyWarmStartIsFilledInItsWidth) {
  const layout::SPInstance instance = mixed();
  layout::SPProblem empty(instance);
  // Three times the width of a finished fill leaves ample room for all copies, and the problem
  // saved below holds none yet.
  empty.change_strip_width(3.0f * optimize_mixed(no_time(), 5).result->strip.width());
  const Optimized warm = optimize_mixed(no_time(), 8, empty.save_solution());
  EXPECT_EQ(lines_with(warm.log, "[OPT] warm starting from provided initial solution").size(), 1u);
  layout::SPProblem check(instance);
  check.restore_solution(*warm.result);
  // Zero missing demand for each item type means that the fill placed all 7 copies.
  EXPECT_TRUE(std::ranges::all_of(check.missing_demand(), [](std::uint64_t missing) { return missing == 0; }));
  EXPECT_EQ(quantify::CollisionTracker::from_layout(check.layout()).overlap_sum(), 0.0f);
}

}  // namespace
}  // namespace tivver::optimizer
