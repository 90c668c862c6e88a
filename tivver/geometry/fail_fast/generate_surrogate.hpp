#pragma once
// Generation of the fail-fast surrogate: poles (the largest circles inside the polygon, found
// one after another, each avoiding those before) and piers (segments inside the polygon,
// chosen greedily to reach what the poles leave uncovered).

#include <expected>
#include <string>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/geometry/fail_fast/sp_surrogate.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

// Pole generation ends the process at this many poles without a stop rule met ("More than
// 1000 poles were generated, please check the SPSurrogateConfig"): a configuration whose
// coverage thresholds can never be met would otherwise never stop.
inline constexpr std::size_t kMaxSurrogatePoles = 1000;

// Errors: "fail-fast pole area ratio must be between 0.0 and 1.0", "no ray found" (piers
// asked for but no ray crosses the polygon), and the pole search's "no pole found ...".
// Fatal: the pole cap above, and NaN values on the way. When `stop` fires between two poles,
// the poles found so far make the surrogate (the caller tells whether it fired).
std::expected<SPSurrogate, std::string> generate_surrogate(const SimplePolygon& polygon,
                                                           const SPSurrogateConfig& config,
                                                           const StopCheck& stop = {});

}  // namespace tivver::geometry
