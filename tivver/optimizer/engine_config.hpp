#pragma once

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/util/duration.hpp"
#include "tivver/util/log_level.hpp"

#include <cstdint>
#include <optional>

// Every tunable value of the irregular-nesting engine. Main copies `kDefaultEngineConfig`,
// applies the command line's overrides, and from then on hands the record or its parts out
// read-only. The record checks nothing itself.
namespace tivver {

// Sample counts of one placement search.
struct SampleConfig {
  std::uint64_t n_container_samples = 0;  // drawn uniformly over the whole strip
  std::uint64_t n_focussed_samples = 0;   // drawn close to the item's current placement
  std::uint64_t n_coord_descents = 0;     // best samples refined by coordinate descent

  bool operator==(const SampleConfig&) const = default;
};

struct SeparatorConfig {
  LogLevel log_level = LogLevel::info;          // level of the "[SEP]" progress lines
  std::uint64_t iter_no_improvement_limit = 0;  // iterations without improvement per strike
  std::uint64_t strike_limit = 0;               // strikes after which the separator gives up
  std::uint64_t n_workers = 0;                  // separation workers, and the threads running them
  SampleConfig sample_config;

  bool operator==(const SeparatorConfig&) const = default;
};

struct ExplorationConfig {
  Duration time_limit;
  // Present: exploration ends after this many failed attempts in a row.
  std::optional<std::uint64_t> max_consecutive_failed_attempts;
  float shrink_step = 0.0f;               // fraction of the strip width cut per feasible solution
  float solution_pool_stddev = 0.0f;      // scale of the half-normal pick from the pool
  float large_item_area_fraction = 0.0f;  // share of convex-hull area the disruption draws from
  SeparatorConfig separator;

  bool operator==(const ExplorationConfig&) const = default;
};

// Shrink ratio of one compression attempt at the start and at the end of the phase.
struct ShrinkRange {
  float start = 0.0f;
  float end = 0.0f;

  bool operator==(const ShrinkRange&) const = default;
};

struct CompressionConfig {
  Duration time_limit;
  ShrinkRange shrink_range;
  // Present: failure-based ratio start * decay^failures; absent: time-based interpolation.
  std::optional<float> shrink_decay;
  SeparatorConfig separator;

  bool operator==(const CompressionConfig&) const = default;
};

struct EngineConfig {
  std::optional<std::uint64_t> rng_seed;
  ExplorationConfig exploration;
  CompressionConfig compression;
  // Minimum distance between items and between an item and the strip's edges.
  std::optional<float> min_item_separation;
  // Present: item shapes are simplified on import within this tolerance.
  std::optional<float> poly_simplification_tolerance;
  // Present: concavities narrower than this fraction of the item's diameter are closed on
  // import, if they cover less than `narrow_concavity_max_area` of the item's area.
  std::optional<float> narrow_concavity_cutoff;
  float narrow_concavity_max_area = 0.0f;
  CDEConfig cde;

  bool operator==(const EngineConfig&) const = default;
};

// Early termination sets these in place of the absent defaults.
inline constexpr std::uint64_t kEarlyTerminationFailedAttempts = 10;
inline constexpr float kEarlyTerminationShrinkDecay = 0.9f;

inline constexpr EngineConfig kDefaultEngineConfig{
    .rng_seed = std::nullopt,
    .exploration =
        {
            .time_limit = {540, 0},
            .max_consecutive_failed_attempts = std::nullopt,
            .shrink_step = 0.001f,
            .solution_pool_stddev = 0.25f,
            .large_item_area_fraction = 0.75f,
            .separator =
                {
                    .log_level = LogLevel::info,
                    .iter_no_improvement_limit = 200,
                    .strike_limit = 3,
                    .n_workers = 3,
                    .sample_config = {50, 25, 3},
                },
        },
    .compression =
        {
            .time_limit = {60, 0},
            .shrink_range = {0.0005f, 0.00001f},
            .shrink_decay = std::nullopt,
            .separator =
                {
                    .log_level = LogLevel::debug,
                    .iter_no_improvement_limit = 100,
                    .strike_limit = 5,
                    .n_workers = 3,
                    .sample_config = {50, 25, 3},
                },
        },
    .min_item_separation = std::nullopt,
    .poly_simplification_tolerance = 0.001f,
    .narrow_concavity_cutoff = 0.01f,
    .narrow_concavity_max_area = 0.01f,
    .cde = kDefaultCDEConfig,
};

}  // namespace tivver
