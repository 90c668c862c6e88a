/*
 * Selects one outline from the request and returns it in millimetres, with its box and a copy
 * shifted to the box's lower corner. Counts and coordinates of all paths are checked before any
 * area is computed, so the later steps work on finite, bounded numbers. The selected path is then
 * scaled, its box found, its ring preflighted in offset mode, and the shifted copy made last
 * because it needs the finished minimum. The cancel flag is polled throughout, and a stop discards
 * the partial result.
 */
#include "nesting/raster/proxy_normalize.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "nesting/raster/polygon_preflight.hpp"

namespace brennholt::raster {
namespace {

using models::PointPair;
using models::proxy_normalize::Mode;
using models::proxy_normalize::NormalizedProxy;
using models::proxy_normalize::Request;

std::string stopped() { return std::string(kServiceStopped); }

// Half the absolute shoelace sum, in the input units.
std::expected<double, std::string> absolute_area(const std::vector<PointPair>& path, const CancelFlag& stop) {
  double sum = 0;
  const PointPair* previous = &path.back();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    const PointPair& current = path[i];
    sum += (previous->y - current.y) * (previous->x + current.x);
    previous = &current;
  }
  return std::fabs(sum) / 2;
}

}  // namespace

std::expected<std::optional<NormalizedProxy>, std::string> normalize_proxy(const Request& request,
                                                                           const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (request.paths.size() > kMaxNormalizePaths) return std::unexpected(std::string(kNormalizeComponentLimit));
  const bool offset = request.mode == Mode::offset;
  // No paths at all passes this test and ends as a null answer, not an error.
  if (!offset && request.paths.size() >= 2) return std::unexpected(std::string(kPlainNeedsOneComponent));
  const double scale = offset ? kOffsetScale : 1.0;
  // Coordinates are checked before scaling, so the bound is put in input units: 1e13 in offset
  // mode.
  const double limit = kMaxNormalizeMillimetres * scale;

  std::size_t total = 0;
  for (const auto& path : request.paths) {
    // Comparing with the room left detects overflow before the addition could wrap.
    if (path.size() > std::numeric_limits<std::size_t>::max() - total)
      return std::unexpected(std::string(kNormalizePointOverflow));
    total += path.size();
    if (total > kMaxNormalizePoints) return std::unexpected(std::string(kNormalizePointLimit));
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (stop_due(i, stop)) return std::unexpected(stopped());
      // The negated comparison also rejects NaN, for which <= is false.
      if (!(std::fabs(path[i].x) <= limit) || !(std::fabs(path[i].y) <= limit))
        return std::unexpected(std::string(kInvalidNormalizeCoordinate));
    }
  }

  std::optional<std::size_t> selected;
  // Starting below zero lets an outline of area 0 be selected, as well as the plain outline, whose
  // measure stays 0. The strict comparison below keeps the earlier of two equal areas.
  double best = -1;
  for (std::size_t index = 0; index < request.paths.size(); ++index) {
    const auto& path = request.paths[index];
    if (stop_requested(stop)) return std::unexpected(stopped());
    if (path.size() < 3) continue;
    double measure = 0;
    if (offset) {
      auto area = absolute_area(path, stop);
      if (!area) return std::unexpected(area.error());
      measure = *area;
    }
    if (measure > best) {
      best = measure;
      selected = index;
    }
  }
  if (!selected) return std::nullopt;

  const auto& chosen = request.paths[*selected];
  NormalizedProxy proxy;
  proxy.points.reserve(chosen.size());
  proxy.min_x = proxy.min_y = std::numeric_limits<double>::infinity();
  proxy.max_x = proxy.max_y = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    // In offset mode 123456 becomes 12.3456; in plain mode the scale is 1.
    const double x = chosen[i].x / scale, y = chosen[i].y / scale;
    proxy.min_x = std::min(proxy.min_x, x);
    proxy.min_y = std::min(proxy.min_y, y);
    proxy.max_x = std::max(proxy.max_x, x);
    proxy.max_y = std::max(proxy.max_y, y);
    proxy.points.push_back({x, y});
  }
  // The preflight sees the millimetre points before the shift. Its finding is stored with the
  // proxy and does not stop the answer; only an error of the preflight does. Plain mode leaves hit
  // as constructed.
  if (offset) {
    std::vector<PointPair> ring;
    ring.reserve(proxy.points.size());
    for (const auto& p : proxy.points) ring.push_back({p.x, p.y});
    auto hit = preflight_polygon(ring, stop);
    if (!hit) return std::unexpected(hit.error());
    proxy.hit = *hit;
  }
  proxy.data.reserve(proxy.points.size());
  for (std::size_t i = 0; i < proxy.points.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    proxy.data.push_back({proxy.points[i].x - proxy.min_x, proxy.points[i].y - proxy.min_y});
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  // The count includes outlines that were too short to be selected, and the index refers to the
  // request's own list.
  proxy.components = request.paths.size();
  proxy.selected = *selected;
  return proxy;
}

}  // namespace brennholt::raster
