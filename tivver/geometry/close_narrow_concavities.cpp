/*
 * Removes narrow notches from a polygon by joining two vertices across the mouth and dropping the
 * vertices between them. The exhaustive search here scores every pair of vertices, closes the
 * widest acceptable notch, rebuilds the polygon and starts again on the result, until nothing
 * qualifies or the stop check fires. The public function picks this search for containers and the
 * incremental one for items, then validates and logs the outcome.
 */
#include "tivver/geometry/close_narrow_concavities.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

// A pair near enough to bridge costs point-in-polygon and crossing tests of O(n) each, and a
// dense outline has hundreds in a row: the search polls every few pairs.
constexpr std::size_t kPairsBetweenStopChecks = 64;

// Both ends stay in the polygon; the vertices strictly between them, going forwards, are dropped.
// That way may wrap past the last index, so `to` can be smaller than `from`.
struct Bridge {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t span = 0;  // vertices passed going forwards from `from` to `to`
};

bool crosses_any_edge(const SimplePolygon& polygon, const Edge& segment) {
  for (const Edge& edge : polygon.edges()) {
    if (collides_with(segment, edge)) return true;
  }
  return false;
}

// Oriented area of the chain from vertex `from` forwards up to, not including, vertex `to`,
// closed back to `from`.
float chain_area(std::span<const Point> points, std::size_t from, std::size_t to) {
  const std::size_t n = points.size();
  std::vector<Point> chain;
  // The index wraps: with 10 vertices, from 8 to 1 collects 8, 9 and 0.
  for (std::size_t k = from; k != to; k = (k + 1) % n) chain.push_back(points[k]);
  return oriented_area(chain);
}

// Nothing either when no bridge is acceptable or when `stop` fired during the search.
std::optional<Bridge> widest_acceptable_bridge(const SimplePolygon& polygon, ShapeModifyMode mode,
                                               const NarrowConcavityCutoff& cutoff,
                                               const StopCheck& stop) {
  // Both limits come from the polygon as it stands in this pass, so they shift slightly as notches
  // are closed.
  const float length_limit = cutoff.max_distance_ratio * polygon.diameter();
  const float area_limit = cutoff.max_area_ratio * polygon.area();
  const std::vector<Point>& points = polygon.points();
  const std::size_t n = points.size();
  const bool want_inside = mode == ShapeModifyMode::deflate;

  std::optional<Bridge> best;
  for (std::size_t i = 0; i < n; ++i) {
    // Pairs are tried in both directions, since (i, j) and (j, i) cut off opposite chains; the
    // sign of the area below tells the notch from the rest of the outline.
    for (std::size_t j = 0; j < n; ++j) {
      // Stopping discards even a bridge already found in this pass. As j = 0 passes the modulo
      // test, the check runs at least once for each i.
      if (j % kPairsBetweenStopChecks == 0 && stop_requested(stop)) return std::nullopt;
      // Neighbouring vertices already share an edge, so there is no notch between them to close.
      if (j == i || j == (i + 1) % n || i == (j + 1) % n) continue;
      if (points[i] == points[j]) fatal_error("invalid edge in string candidate");
      // The ends are pulled in from the vertices, because a full-length bridge would touch the
      // edges meeting there and count as crossing them. The cheap length test comes next and
      // spares most of the work of the later ones.
      const Edge bridge = detail::shortened_bridge(points[i], points[j]);
      if (distance(bridge.start, bridge.end) > length_limit) continue;
      if (polygon.contains_point(bridge.start) != want_inside ||
          polygon.contains_point(bridge.end) != want_inside) {
        continue;
      }
      if (crosses_any_edge(polygon, bridge)) continue;
      const float area = chain_area(points, i, j);
      // A notch seen from outside (inflate) runs clockwise.
      if (!(area < 0.0f && std::fabs(area) <= area_limit)) continue;
      // Counts forward steps across the wrap: with n = 10, i = 8 and j = 1 this gives 1 + 10 - 8 =
      // 3. On equal spans the first bridge found stays.
      const std::size_t span = j > i ? j - i : j + n - i;
      if (!best || span > best->span) best = Bridge{i, j, span};
    }
  }
  return best;
}

std::vector<Point> without_bridged_vertices(std::span<const Point> points, const Bridge& bridge) {
  std::vector<Point> kept;
  // With 10 vertices, a bridge from 3 to 6 keeps 0 to 3 and 6 to 9. A wrapping one from 8 to 1
  // keeps only 1 to 8, since 9 and 0 are the ones cut off.
  if (bridge.from < bridge.to) {
    kept.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(bridge.from) + 1);
    kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(bridge.to), points.end());
  } else {
    kept.assign(points.begin() + static_cast<std::ptrdiff_t>(bridge.to),
                points.begin() + static_cast<std::ptrdiff_t>(bridge.from) + 1);
  }
  return kept;
}

}  // namespace

namespace detail {

ClosedConcavities close_concavities_trying_every_pair(const SimplePolygon& polygon,
                                                      ShapeModifyMode mode,
                                                      const NarrowConcavityCutoff& cutoff,
                                                      const StopCheck& stop) {
  ClosedConcavities result;
  SimplePolygon current = polygon;
  // Neighbours are never bridged, so each pass drops at least one vertex and the original count is
  // enough as a limit.
  for (std::size_t pass = 0; pass < polygon.vertex_count(); ++pass) {
    const auto bridge = widest_acceptable_bridge(current, mode, cutoff, stop);
    // An empty result also means that stop fired; what earlier passes closed is kept either way.
    if (!bridge) break;
    auto next = SimplePolygon::try_new(without_bridged_vertices(current.points(), *bridge));
    if (!next) fatal_error("invalid shape after closing concavity");
    current = std::move(*next);
    ++result.closed;
  }
  result.points = current.points();
  return result;
}

}  // namespace detail

SimplePolygon close_narrow_concavities(const SimplePolygon& polygon, ShapeModifyMode mode,
                                       const NarrowConcavityCutoff& cutoff,
                                       const StopCheck& stop) {
  const detail::ClosedConcavities result =
      mode == ShapeModifyMode::inflate
          ? detail::close_outside_concavities(polygon, cutoff, stop)
          : detail::close_concavities_trying_every_pair(polygon, mode, cutoff, stop);
  if (result.closed == 0) return polygon;
  auto closed = SimplePolygon::try_new(result.points);
  if (!closed) fatal_error("invalid shape after closing concavity");
  spdlog::info(
      "[PS] [EXPERIMENTAL] closed {} concavities closer than {:.3f}% of diameter and less than "
      "{:.3f}% of area, reducing vertices from {} to {}",
      result.closed, cutoff.max_distance_ratio * 100.0f, cutoff.max_area_ratio * 100.0f,
      polygon.vertex_count(), closed->vertex_count());
  // The explicit move is needed because dereferencing the expected gives an lvalue, which would be
  // copied.
  return std::move(*closed);
}

}  // namespace tivver::geometry
