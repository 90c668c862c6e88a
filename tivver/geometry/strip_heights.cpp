/*
 * Measures how high points reach under given rotations and cuts polygons down to those heights.
 * height_bands makes one band per distinct angle, widened loosens them, and within_bands and
 * cut_to_bands hold a point or a polygon against them. The heights compared with a band come from
 * rotated_y, as do its lo and hi, so a point that set a limit compares as equal to it later
 * instead of landing a rounding step outside.
 */
#include "tivver/geometry/strip_heights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tivver/geometry/import_simple_polygon.hpp"

namespace tivver::geometry {

namespace {

Transformation rotation_by(float angle) { return transformation_from_dt({angle, {0.0f, 0.0f}}); }

HeightBand band_of(std::span<const Point> points, const Transformation& rotation) {
  // With no points the band stays inverted, lo at +infinity and hi at -infinity, and no point lies
  // within it.
  HeightBand band{rotation, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (const Point& p : points) {
    const float y = rotated_y(rotation, p);
    band.lo = std::fmin(band.lo, y);
    band.hi = std::fmax(band.hi, y);
  }
  return band;
}

// The ring's part on the kept side of one bound of a band (Sutherland-Hodgman): each edge
// that crosses the bound is cut where it meets it.
std::vector<Point> cut_at(const std::vector<Point>& ring, const Transformation& rotation, float bound, bool upper) {
  // Strict comparisons: a point exactly on the bound counts as inside and is kept.
  const auto beyond = [&](Point p) {
    const float y = rotated_y(rotation, p);
    return upper ? y > bound : y < bound;
  };
  // Signed height over the bound, in double so that the cut point loses little precision. Only the
  // matrix's linear part is used, so the rotation must be about the origin, as rotation_by makes
  // it.
  const auto above_bound = [&](Point p) {
    return double{rotation.m[1][0]} * p.x + double{rotation.m[1][1]} * p.y - double{bound};
  };
  std::vector<Point> kept;
  kept.reserve(ring.size() + 4);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i];
    const Point b = ring[i + 1 == ring.size() ? 0 : i + 1];
    const bool a_beyond = beyond(a);
    if (!a_beyond) kept.push_back(a);
    if (a_beyond == beyond(b)) continue;
    const double da = above_bound(a);
    const double db = above_bound(b);
    // The side is decided in float but the distances are double, so the two can disagree near the
    // bound; the equality check avoids 0/0 and the clamp keeps the cut on the edge. With da = 3
    // and db = -1, t is 3 / 4, three quarters of the way to b.
    const double t = da == db ? 0.0 : std::clamp(da / (da - db), 0.0, 1.0);
    kept.push_back({static_cast<float>(a.x + t * (double{b.x} - a.x)), static_cast<float>(a.y + t * (double{b.y} - a.y))});
  }
  return kept;
}

}  // namespace

float rotated_y(const Transformation& rotation, Point p) { return rotation.apply(p).y; }

Rect rotated_bbox(std::span<const Point> points, float angle) {
  const Transformation t = rotation_by(angle);
  constexpr float kLargest = std::numeric_limits<float>::max();
  Rect box{kLargest, kLargest, -kLargest, -kLargest};
  for (const Point& p : points) {
    const Point q = t.apply(p);
    box.x_min = std::fmin(box.x_min, q.x);
    box.y_min = std::fmin(box.y_min, q.y);
    box.x_max = std::fmax(box.x_max, q.x);
    box.y_max = std::fmax(box.y_max, q.y);
  }
  return box;
}

std::vector<HeightBand> height_bands(std::span<const Point> points, std::span<const float> angles) {
  // unique only drops equal neighbours, hence the sort. Bands therefore come in ascending angle,
  // not in the caller's order, and may be fewer than the angles.
  std::vector<float> distinct(angles.begin(), angles.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<HeightBand> bands;
  bands.reserve(distinct.size());
  for (const float angle : distinct) bands.push_back(band_of(points, rotation_by(angle)));
  return bands;
}

std::vector<HeightBand> widened(std::vector<HeightBand> bands, float margin) {
  for (HeightBand& band : bands) {
    band.lo -= margin;
    band.hi += margin;
  }
  return bands;
}

// Both limits are inclusive, and an empty list of bands accepts every point.
bool within_bands(std::span<const HeightBand> bands, Point p) {
  return std::all_of(bands.begin(), bands.end(), [&](const HeightBand& band) {
    const float y = rotated_y(band.rotation, p);
    return y >= band.lo && y <= band.hi;
  });
}

std::optional<SimplePolygon> cut_to_bands(const SimplePolygon& polygon, std::span<const HeightBand> bands) {
  std::vector<Point> ring = polygon.points();
  bool cut = false;
  for (const HeightBand& band : bands) {
    // Measured on what earlier bands left of the ring, so a band that no longer cuts anything adds
    // no rounding.
    const HeightBand reach = band_of(ring, band.rotation);
    if (reach.hi > band.hi) {
      ring = cut_at(ring, band.rotation, band.hi, true);
      cut = true;
    }
    if (reach.lo < band.lo) {
      ring = cut_at(ring, band.rotation, band.lo, false);
      cut = true;
    }
    if (ring.size() < 3) return std::nullopt;
  }
  if (!cut) return std::nullopt;
  // A vertex exactly on a bound is kept and can be followed by a cut point at the same place; the
  // import drops such repeats.
  auto result = import_simple_polygon(std::move(ring));
  if (!result) return std::nullopt;
  return std::move(*result);
}

}  // namespace tivver::geometry
