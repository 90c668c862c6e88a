#pragma once
// The pole half of the surrogate generation, with its cap as a parameter so that the cap can
// be exercised without generating a thousand poles.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry::detail {

// The polygon's own pole, then one pole after another, each avoiding those before, until
// the poles satisfy a stop rule of the configuration. Reaching `max_poles` without one ends
// the process with "More than <max_poles> poles were generated, please check the
// SPSurrogateConfig". When `stop` fires, the poles found so far are the result.
std::expected<std::vector<Circle>, std::string> generate_poles(const SimplePolygon& polygon,
                                                               const SPSurrogateConfig& config,
                                                               std::size_t max_poles,
                                                               const StopCheck& stop = {});

}  // namespace tivver::geometry::detail
