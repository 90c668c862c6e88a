/*
 * Checks the compression phase end to end on one or two squares, and its ratio schedule and start
 * condition on their own. A helper builds a separator with a fixed seed, runs the phase under a
 * log capture and returns solution and text, so that tests can count attempts by their log lines
 * as well as look at the layout. The expected counts and percentages follow from the shrink range,
 * the decay and the sizes of the squares, and change with them.
 */
#include "tivver/optimizer/compression.hpp"

#include <gtest/gtest.h>

#include "../../geometry/tests/log_capture.hpp"
#include "optimizer_fixtures.hpp"

namespace tivver::optimizer {
namespace {

using geometry::testing::LogCapture;
using testing::lines_with;
using testing::placed;

// Low limits let a hopeless cut fail quickly. A decay makes the ratio depend on the failures, an
// empty one on the elapsed time.
CompressionConfig quick_compression(std::optional<float> decay) {
  CompressionConfig config = kDefaultEngineConfig.compression;
  config.shrink_decay = decay;
  config.separator = testing::quick_separator();
  config.separator.log_level = LogLevel::debug;
  config.separator.iter_no_improvement_limit = 5;
  config.separator.strike_limit = 1;
  return config;
}

struct Compressed {
  layout::SPSolution best;
  std::string log;
};

Compressed compress(const layout::SPProblem& start, const CompressionConfig& config,
                    bool stop_requested = false) {
  LogCapture log;
  Separator separator =
      Separator::build(start, Xoshiro256PlusPlus::from_seed(8), config.separator);
  Terminator terminator;
  // Set before the phase begins, so a stopped run has to end without an attempt.
  terminator.soft_stop_flag->store(stop_requested);
  SvgExporter exporter = testing::no_drawings();
  layout::SPSolution best = compression_phase(start.instance(), separator, exporter, terminator,
                                              config, start.save_solution());
  return {std::move(best), log.text()};
}

TEST(Compression, TheRatioFallsWithFailuresOrWithTime) {
  struct Case {
    std::optional<float> decay;
    std::uint32_t failures;
    float elapsed;
    float ratio;
  };
  // With a decay only failures count: one failure gives 0.0005 x 0.9 although 50 s have passed.
  // Without it the ratio falls linearly over 60 s from 0.0005 to 0.00001, so 30 s give the
  // midpoint 0.000255.
  const Case cases[] = {
      {0.9f, 0, 0, 0.0005f},       {0.9f, 1, 50, 0.0005f * 0.9f}, {std::nullopt, 3, 0, 0.0005f},
      {std::nullopt, 0, 60, 0.00001f}, {std::nullopt, 0, 30, 0.000255f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(compression_ratio(quick_compression(c.decay), c.failures, c.elapsed, 60.0f),
                c.ratio, c.ratio * 1e-5f);
  }
  // The 38th failure takes the ratio below the range's end.
  EXPECT_GE(compression_ratio(quick_compression(0.9f), 37, 0, 60), 0.00001f);
  // 0.0005 x 0.9^37 is about 0.0000101 and 0.0005 x 0.9^38 about 0.0000091, on either side of
  // 0.00001.
  EXPECT_LT(compression_ratio(quick_compression(0.9f), 38, 0, 60), 0.00001f);
}

// One 2 x 2 square in a strip 2.5 high and a hair wider than the square: no cut can succeed.
layout::SPProblem full_strip() {
  // The slack is 0.00001. Even the last ratio tried, about 0.0000101, takes some 0.00002 off a
  // width of 2, which leaves less than the square needs.
  return placed(testing::squares(1, 2, 2.5f, 2.00001f), {{0, {1.000005f, 1.25f}}});
}

TEST(Compression, WithDecayEndsAfterThirtyEightFailures) {
  const layout::SPProblem start = full_strip();
  const Compressed run = compress(start, quick_compression(0.9f));
  const auto failed = lines_with(run.log, "[CMPR] failed at ");
  // Attempts are made with 0 to 37 failures behind them, which makes 38.
  ASSERT_EQ(failed.size(), 38u) << run.log;
  EXPECT_EQ(failed[0], "info [CMPR] failed at 0.050%");
  EXPECT_EQ(failed[1], "info [CMPR] failed at 0.045%");
  const auto cmpr = lines_with(run.log, "[CMPR]");
  EXPECT_TRUE(cmpr.back().starts_with("info [CMPR] finished, compressed from ")) << cmpr.back();
  EXPECT_TRUE(cmpr.back().ends_with("(+0.000%)")) << cmpr.back();
  EXPECT_EQ(testing::placements(run.best.layout_snapshot), testing::placements(start));
  // The compression separator's own lines are debug lines and never logged.
  EXPECT_TRUE(lines_with(run.log, "[SEP]").empty());
}

TEST(Compression, SucceedsOnARoomyLayoutAndStopsWhenAsked) {
  const layout::SPProblem roomy = placed(testing::squares(2, 2, 2.5f, 5), {{0, {1.1f, 1.25f}}, {0, {3.9f, 1.25f}}});
  CompressionConfig config = quick_compression(0.9f);
  // The ratio goes 0.05, 0.045, 0.0405 and is below 0.04 at three failures, which keeps the run
  // short. The first cut takes 0.25 off the width of 5, where the two squares leave 1 free.
  config.shrink_range = {0.05f, 0.04f};
  const Compressed run = compress(roomy, config);
  const auto successes = lines_with(run.log, "[CMPR] success at 5.000% (");
  ASSERT_GE(successes.size(), 1u) << run.log;
  EXPECT_LT(run.best.strip.width(), 5.0f);
  // A new problem and tracker compute the overlap from the solution alone, independent of the
  // phase's own bookkeeping.
  layout::SPProblem check(roomy.instance());
  check.restore_solution(run.best);
  EXPECT_EQ(quantify::CollisionTracker::from_layout(check.layout()).overlap_sum(), 0.0f);

  const Compressed stopped = compress(roomy, config, true);
  EXPECT_EQ(stopped.best.strip.width(), 5.0f);
  const auto cmpr = lines_with(stopped.log, "[CMPR]");
  ASSERT_EQ(cmpr.size(), 1u) << stopped.log;
  // Two squares of area 4 in a strip of 5 x 2.5 give 8 / 12.5 = 64 %.
  EXPECT_EQ(cmpr[0], "info [CMPR] finished, compressed from 64.000% to 64.000% (+0.000%)");
}

// A compression starts only when its separator can be built and a slice cut (four rebuilds)
// before the run ends; one that cannot ends with the exploration's result, logged as always.
TEST(Compression, StartsOnlyWithTimeForItsFirstCut) {
  using std::chrono::minutes;
  Terminator terminator;
  EXPECT_TRUE(compression_has_time(terminator, minutes(600)));  // no limit
  // Four rebuilds have to fit into 3600 s: 4 x 14 = 56 minutes do, 4 x 16 = 64 do not.
  terminator.start_run({3600, 0});
  EXPECT_TRUE(compression_has_time(terminator, minutes(14)));
  EXPECT_FALSE(compression_has_time(terminator, minutes(16)));
  // A stop request refuses even a rebuild that takes no time.
  terminator.soft_stop_flag->store(true);
  EXPECT_FALSE(compression_has_time(terminator, {}));

  const layout::SPProblem roomy = placed(testing::squares(2, 2, 2.5f, 5), {{0, {1.1f, 1.25f}}, {0, {3.9f, 1.25f}}});
  LogCapture log;
  SvgExporter exporter = testing::no_drawings();
  const layout::SPSolution best =
      compression_without_attempts(roomy.instance(), exporter, roomy.save_solution());
  EXPECT_EQ(testing::placements(best.layout_snapshot), testing::placements(roomy));
  EXPECT_EQ(lines_with(log.text(), "[CMPR]"),
            std::vector<std::string>{"info [CMPR] finished, compressed from 64.000% to 64.000% (+0.000%)"});
}

}  // namespace
}  // namespace tivver::optimizer
