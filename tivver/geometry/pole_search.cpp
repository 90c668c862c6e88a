#include "tivver/geometry/pole_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tivver/geometry/detail/polygon_queries.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

constexpr std::size_t kCellsBetweenStopChecks = 16;

struct PoleCell {
  Rect rect;
  int depth = 0;
  float half_diagonal = 0;
  float distance = 0;  // from the centre to the boundary; negative when the centre is not usable
};

class PoleCellMaker {
 public:
  PoleCellMaker(std::span<const Point> points, const Rect& bbox, std::span<const Circle> avoid)
      : points_(points), bbox_(bbox), avoid_(avoid) {}

  PoleCell make(const Rect& rect, int depth) const {
    const Point c = center(rect);
    // Usable: clear of the avoided circles (found below) and inside the ring, which is only
    // asked for a centre clear of them.
    bool usable = true;

    // The minimum is taken on squares and rooted once, which gives the same float as the
    // minimum of the roots. Without any usable edge distance the start value, the largest
    // float, stays.
    const float closest_squared = detail::min_squared_distance_to_ring(points_, c);
    float d = std::isinf(closest_squared) ? std::numeric_limits<float>::max()
                                          : std::sqrt(closest_squared);
    // One pass over the avoided circles, with the floats of contains_point and
    // distance_to_boundary: a centre inside one is not usable, and each may lower d.
    for (const Circle& circle : avoid_) {
      const float squared = squared_distance(circle.center, c);
      if (circle.radius * circle.radius >= squared) usable = false;
      // A boundary clearly farther than d (by far more than the rounding of the distance)
      // cannot lower it: skipped without its square root. A NaN never compares true, so it
      // still reaches the check below.
      const double far = (double{d} + circle.radius) * (1.0 + 1e-5);
      if (double{squared} > far * far) continue;
      const float to_circle = std::fabs(circle.radius - std::sqrt(squared));
      if (std::isnan(to_circle)) fatal_error("distance to an avoided pole is NaN");
      d = std::fmin(d, to_circle);
    }
    usable = usable && detail::ring_contains_point(points_, bbox_, c);

    return PoleCell{
        .rect = rect,
        .depth = depth,
        .half_diagonal = distance(Point{rect.x_min, rect.y_min}, Point{rect.x_max, rect.y_max}) * 0.5f,
        .distance = usable ? d : -d,
    };
  }

 private:
  std::span<const Point> points_;
  const Rect& bbox_;
  std::span<const Circle> avoid_;
};

// A cell whose centre rounds onto one of its bounds cannot be split in single precision; it
// ends the descent like the depth limit instead of stopping the engine. This only happens for
// a shape that is tiny compared with its distance from the origin.
bool splittable(const Rect& r) {
  const Point c = center(r);
  return r.x_min < c.x && c.x < r.x_max && r.y_min < c.y && c.y < r.y_max;
}

}  // namespace

std::expected<Circle, std::string> pole_search(std::span<const Point> points, const Rect& bbox,
                                               std::span<const Circle> avoid,
                                               const StopCheck& stop) {
  const PoleCellMaker maker(points, bbox, avoid);
  const Rect root = square_around(bbox);
  // Rounding allowance of the bound below: far above the few units in the last place by
  // which computed distances and cell centres stray, at the magnitude of the coordinates.
  const double magnitude = std::max({std::fabs(double{root.x_min}), std::fabs(double{root.x_max}),
                                     std::fabs(double{root.y_min}), std::fabs(double{root.y_max})});

  // First in, first out, read from `next`. A cell is measured when it is taken, not when it
  // is made: its signed distance differs from its parent's by at most the distance between
  // their centres (half the parent's half diagonal; the distance to the boundary is
  // 1-Lipschitz, and the sign only changes across the boundary), so a child can neither
  // beat the best circle nor be split once the best radius has reached its parent's distance
  // plus half diagonal. Such a child is passed over unmeasured; every other cell is measured
  // and decided exactly as before, so the result is the same.
  struct Queued {
    Rect rect;
    int depth = 0;
    double bound = 0;  // at least the cell's distance plus its half diagonal
  };
  std::vector<Queued> queue;
  queue.push_back({root, kPoleSearchDepth, std::numeric_limits<double>::infinity()});
  std::optional<Circle> best;

  // A cell of a large outline costs a pass over its edges: the stop is polled every few.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    if ((next + 1) % kCellsBetweenStopChecks == 0 && stop_requested(stop)) {
      return std::unexpected(std::string(kPoleSearchStoppedText));
    }
    const Queued taken = queue[next];
    if (taken.bound <= double{best ? best->radius : 0.0f}) continue;
    const PoleCell cell = maker.make(taken.rect, taken.depth);
    if (cell.distance > (best ? best->radius : 0.0f)) {
      auto circle = Circle::try_new(center(cell.rect), cell.distance);
      if (!circle) fatal_error(circle.error());
      best = *circle;
    }
    const float best_radius = best ? best->radius : 0.0f;
    if (cell.distance + cell.half_diagonal > best_radius && cell.depth > 0 &&
        splittable(cell.rect)) {
      const double reach = double{cell.distance} + double{cell.half_diagonal};
      const double allowance = 0x1p-18 * (magnitude + std::fabs(double{cell.distance}) +
                                          double{cell.half_diagonal});
      // NaN distances never pass a cell over.
      const double bound = std::isnan(reach) ? std::numeric_limits<double>::infinity() : reach + allowance;
      for (const Rect& child : quadrants(cell.rect)) queue.push_back({child, cell.depth - 1, bound});
    }
  }

  if (!best) {
    return std::unexpected("no pole found with " + std::to_string(kPoleSearchDepth) +
                           " levels of recursion. Please check the input shape: " +
                           points_debug_text(points));
  }
  return *best;
}

std::expected<Circle, std::string> pole_search(const SimplePolygon& polygon,
                                               std::span<const Circle> avoid,
                                               const StopCheck& stop) {
  return pole_search(polygon.points(), polygon.bbox(), avoid, stop);
}

}  // namespace tivver::geometry
