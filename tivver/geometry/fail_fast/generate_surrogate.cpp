#include "tivver/geometry/fail_fast/generate_surrogate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>

#include "tivver/geometry/convex_hull.hpp"
#include "tivver/geometry/fail_fast/detail/pier_search.hpp"
#include "tivver/geometry/fail_fast/detail/pole_generation.hpp"
#include "tivver/geometry/pole_search.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float circle_area(const Circle& c) { return kPi * (c.radius * c.radius); }

// Equal in value: adding +0 turns -0 into +0 and changes nothing else.
std::uint64_t value_key(Point p) {
  return (std::uint64_t{std::bit_cast<std::uint32_t>(p.x + 0.0f)} << 32) |
         std::bit_cast<std::uint32_t>(p.y + 0.0f);
}

// The index of the first vertex equal in value to each hull point, looked up in a table of
// the vertices so that a hull of many vertices costs no scan per point. A NaN coordinate
// equals nothing.
std::vector<std::uint64_t> hull_indices(const SimplePolygon& polygon) {
  const std::vector<Point>& points = polygon.points();
  std::unordered_map<std::uint64_t, std::uint64_t> first_index;
  first_index.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::isnan(points[i].x) || std::isnan(points[i].y)) continue;
    first_index.try_emplace(value_key(points[i]), i);
  }
  std::vector<std::uint64_t> indices;
  for (const Point& h : convex_hull(points)) {
    const auto found = std::isnan(h.x) || std::isnan(h.y) ? first_index.end()
                                                          : first_index.find(value_key(h));
    if (found == first_index.end()) fatal_error("convex hull point matches no polygon vertex");
    indices.push_back(found->second);
  }
  return indices;
}

// The smallest limit among the rules whose coverage threshold the poles have passed.
std::optional<std::uint64_t> pole_limit(const SPSurrogateConfig& config, float coverage) {
  std::optional<std::uint64_t> limit;
  for (const PoleLimit& rule : config.pole_limits) {
    if (rule.coverage_threshold < coverage && (!limit || rule.pole_count < *limit)) {
      limit = rule.pole_count;
    }
  }
  return limit;
}

// How many leading poles reach `ratio` of the polygon's area together.
std::uint64_t fail_fast_pole_count(const std::vector<Circle>& poles, float area, float ratio) {
  if (ratio == 0.0f) return 0;
  const float wanted = area * ratio;
  float sum = 0.0f;
  for (std::size_t i = 0; i < poles.size(); ++i) {
    sum += circle_area(poles[i]);
    if (sum >= wanted) return i + 1;
  }
  return poles.size();
}

}  // namespace

namespace detail {

std::expected<std::vector<Circle>, std::string> generate_poles(const SimplePolygon& polygon,
                                                               const SPSurrogateConfig& config,
                                                               std::size_t max_poles,
                                                               const StopCheck& stop) {
  std::vector<Circle> poles{polygon.poi()};
  float covered = circle_area(polygon.poi());
  // Each search avoids the poles before it: most cells only meet one more circle.
  PoleSearchMemo memo;
  while (true) {
    if (stop_requested(stop)) return poles;
    auto next = pole_search(polygon, poles, memo, stop);
    if (!next && stop_requested(stop)) return poles;  // stopped within the search
    if (!next) return std::unexpected(std::move(next.error()));
    poles.push_back(*next);
    covered += circle_area(*next);
    const std::optional<std::uint64_t> limit = pole_limit(config, covered / polygon.area());
    if (limit && poles.size() >= *limit) return poles;
    if (poles.size() >= max_poles) {
      fatal_error("More than " + std::to_string(max_poles) +
                  " poles were generated, please check the SPSurrogateConfig");
    }
  }
}

}  // namespace detail

std::expected<SPSurrogate, std::string> generate_surrogate(const SimplePolygon& polygon,
                                                           const SPSurrogateConfig& config,
                                                           const StopCheck& stop) {
  const float ratio = config.fail_fast_pole_area_ratio;
  if (!(ratio >= 0.0f && ratio <= 1.0f)) {
    return std::unexpected("fail-fast pole area ratio must be between 0.0 and 1.0");
  }

  SPSurrogate surrogate;
  surrogate.config = config;
  surrogate.convex_hull_indices = hull_indices(polygon);
  std::vector<Point> hull;
  hull.reserve(surrogate.convex_hull_indices.size());
  for (std::uint64_t i : surrogate.convex_hull_indices) hull.push_back(polygon.points()[i]);
  surrogate.convex_hull_area = oriented_area(hull);

  auto poles = detail::generate_poles(polygon, config, kMaxSurrogatePoles, stop);
  if (!poles) return std::unexpected(std::move(poles.error()));
  surrogate.poles = std::move(*poles);
  surrogate.fail_fast_pole_count = fail_fast_pole_count(surrogate.poles, polygon.area(), ratio);

  auto piers = detail::choose_piers(polygon, surrogate.fail_fast_poles(),
                                    config.fail_fast_pier_count);
  if (!piers) return std::unexpected(std::move(piers.error()));
  surrogate.piers = std::move(*piers);
  return surrogate;
}

}  // namespace tivver::geometry
