#include "tivver/geometry/overlap_thickness.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include <polyclipping/clipper.hpp>

namespace tivver::geometry {

namespace {

// Grid coordinates stay below 2^51: within Clipper's range, and every difference of two is
// exact in double precision.
constexpr int kGridBits = 51;

ClipperLib::Path grid_path(std::span<const DPoint> ring, DPoint origin, double scale) {
  ClipperLib::Path path;
  path.reserve(ring.size());
  for (const DPoint& p : ring) {
    path.push_back({static_cast<ClipperLib::cInt>(std::llround((p.x - origin.x) * scale)),
                    static_cast<ClipperLib::cInt>(std::llround((p.y - origin.y) * scale))});
  }
  return path;
}

// Twice the signed area (counter-clockwise positive) and the perimeter, in grid units, summed
// from the path's first vertex so that the products stay as small as the path.
struct PathMeasure {
  double twice_area = 0.0;
  double perimeter = 0.0;
};

PathMeasure measure(const ClipperLib::Path& path) {
  PathMeasure result;
  const ClipperLib::IntPoint origin = path.front();
  for (std::size_t i = 0; i < path.size(); ++i) {
    const ClipperLib::IntPoint& a = path[i];
    const ClipperLib::IntPoint& b = path[i + 1 == path.size() ? 0 : i + 1];
    const double ax = static_cast<double>(a.X - origin.X);
    const double ay = static_cast<double>(a.Y - origin.Y);
    const double bx = static_cast<double>(b.X - origin.X);
    const double by = static_cast<double>(b.Y - origin.Y);
    result.twice_area += ax * by - bx * ay;
    result.perimeter += std::hypot(bx - ax, by - ay);
  }
  return result;
}

}  // namespace

double overlap_thickness(std::span<const DPoint> a, std::span<const DPoint> b) {
  if (a.size() < 3 || b.size() < 3) return 0.0;
  const DPoint origin = a.front();
  double extent = 0.0;
  for (const std::span<const DPoint> ring : {a, b}) {
    for (const DPoint& p : ring) {
      extent = std::max({extent, std::fabs(p.x - origin.x), std::fabs(p.y - origin.y)});
    }
  }
  if (!std::isfinite(extent)) return HUGE_VAL;
  if (extent == 0.0) return 0.0;
  const double scale = std::ldexp(1.0, kGridBits - 1 - std::ilogb(extent));

  ClipperLib::Clipper clipper;
  ClipperLib::Paths shared;
  try {
    // A ring that rounds to no area shares none.
    if (!clipper.AddPath(grid_path(a, origin, scale), ClipperLib::ptSubject, true)) return 0.0;
    if (!clipper.AddPath(grid_path(b, origin, scale), ClipperLib::ptClip, true)) return 0.0;
    clipper.Execute(ClipperLib::ctIntersection, shared, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
  } catch (const std::exception&) {
    return HUGE_VAL;  // Clipper throws only for a coordinate beyond its range
  }
  // Holes (clockwise parts) are left out, which only makes a part count thicker.
  double thickest = 0.0;
  for (const ClipperLib::Path& path : shared) {
    const PathMeasure part = measure(path);
    if (part.twice_area > 0.0) thickest = std::max(thickest, part.twice_area / part.perimeter);
  }
  return thickest / scale;
}

}  // namespace tivver::geometry
