#pragma once
// The fail-fast surrogate a polygon may carry: circles and segments inside the polygon that
// collision queries test before its real edges. Its values live in the polygon's own frame
// and move with the polygon.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/edge.hpp"

namespace tivver::geometry {

struct SPSurrogate {
  std::vector<Circle> poles;  // in the order found; the first is the polygon's own pole
  std::vector<Edge> piers;
  std::uint64_t fail_fast_pole_count = 0;
  std::vector<std::uint64_t> convex_hull_indices;  // hull vertices as indices into the points
  float convex_hull_area = 0;
  SPSurrogateConfig config;  // the settings it was made with

  std::span<const Circle> fail_fast_poles() const {
    return std::span<const Circle>(poles).first(
        std::min<std::size_t>(fail_fast_pole_count, poles.size()));
  }

  bool operator==(const SPSurrogate&) const = default;
};

}  // namespace tivver::geometry
