/*
 * Checks how command line options are laid over the default engine configuration, how the random
 * seed is chosen, and which values the defaults hold. The override tests change a copy and compare
 * it whole, so a write to an unrelated field fails too.
 */
#include "tivver/app/start_up.hpp"

#include <gtest/gtest.h>

namespace tivver {
namespace {

TEST(ApplyCliOverrides, WithoutOptionsTheConfigurationStaysTheDefault) {
  EngineConfig config = kDefaultEngineConfig;
  MainCli cli;
  cli.input = "in.json";
  // A global limit is set here, yet the configuration must stay equal to the default:
  // apply_cli_overrides leaves the phase time limits alone.
  cli.global_time = 30;
  apply_cli_overrides(config, cli);
  EXPECT_EQ(config, kDefaultEngineConfig);
  // Equality with the default would also hold if the default had these set, so their absence is
  // checked separately.
  EXPECT_FALSE(config.exploration.max_consecutive_failed_attempts.has_value());
  EXPECT_FALSE(config.compression.shrink_decay.has_value());
}

TEST(ApplyCliOverrides, SetsEachOverriddenField) {
  EngineConfig config = kDefaultEngineConfig;
  MainCli cli;
  cli.input = "in.json";
  cli.early_termination = true;
  cli.rng_seed = 42;
  cli.min_item_separation = 0.5f;
  cli.workers = 5;
  apply_cli_overrides(config, cli);
  // Two options reach two places each: early termination sets both the attempt limit and the
  // shrink decay, and the worker count goes to the separators of both phases.
  EngineConfig expected = kDefaultEngineConfig;
  expected.exploration.max_consecutive_failed_attempts = 10;
  expected.compression.shrink_decay = 0.9f;
  expected.rng_seed = 42;
  expected.min_item_separation = 0.5f;
  expected.exploration.separator.n_workers = 5;
  expected.compression.separator.n_workers = 5;
  EXPECT_EQ(config, expected);
}

TEST(ChooseSeed, TakesTheConfiguredSeedOrDrawsAFreshOne) {
  EngineConfig config = kDefaultEngineConfig;
  config.rng_seed = 42;
  EXPECT_EQ(choose_seed(config), 42u);
  config.rng_seed.reset();
  EXPECT_NE(choose_seed(config), choose_seed(config));
}

TEST(DefaultEngineConfig, HoldsTheDocumentedDefaults) {
  const EngineConfig& c = kDefaultEngineConfig;
  // These limits, 540 s and 60 s, differ from the 480 s and 120 s that fix_phase_times gives when
  // no time option is set, though both add up to 600 s.
  EXPECT_EQ(c.exploration.time_limit, (Duration{540, 0}));
  EXPECT_EQ(c.compression.time_limit, (Duration{60, 0}));
  EXPECT_EQ(c.exploration.separator,
            (SeparatorConfig{LogLevel::info, 200, 3, 3, SampleConfig{50, 25, 3}}));
  EXPECT_EQ(c.compression.separator,
            (SeparatorConfig{LogLevel::debug, 100, 5, 3, SampleConfig{50, 25, 3}}));
  EXPECT_EQ(c.compression.shrink_range, (ShrinkRange{0.0005f, 0.00001f}));
  EXPECT_EQ(c.poly_simplification_tolerance, std::optional<float>{0.001f});
  EXPECT_EQ(c.narrow_concavity_cutoff, std::optional<float>{0.01f});
  EXPECT_EQ(c.narrow_concavity_max_area, 0.01f);
  EXPECT_EQ(c.cde.quadtree_depth, 4);
  EXPECT_EQ(c.cde.partial_edge_threshold, 64);
  // The order of the entries matters here: the second one stops generation at 16 poles once they
  // cover more than 80% of the shape.
  EXPECT_EQ(c.cde.surrogate_config.pole_limits[1], (PoleLimit{16, 0.8f}));
  EXPECT_EQ(c.cde.surrogate_config.fail_fast_pole_area_ratio, 0.5f);
}

}  // namespace
}  // namespace tivver
