#pragma once

#include "tivver/app/build_profile.hpp"
#include "tivver/app/main_cli.hpp"
#include "tivver/util/duration.hpp"
#include "tivver/util/error.hpp"

#include <expected>

namespace tivver {

struct PhaseTimes {
  Duration exploration;
  Duration compression;
  bool time_limit_given = true;  // false: the default 600 s split was used
};

// Single-precision shares of a global time limit.
inline constexpr float kExplorationShare = 0.8f;
inline constexpr float kCompressionShare = 0.2f;
inline constexpr std::uint64_t kDefaultGlobalTimeSeconds = 600;

// The two phase times from the time options: T alone is split 0.8 / 0.2, E and C are taken
// as they are, none gives the split of 600 s. Any other combination is an error.
std::expected<PhaseTimes, Error> fix_phase_times(const MainCli& cli, TimeArithmetic arithmetic);

}  // namespace tivver
