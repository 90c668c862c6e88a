/*
 * Measures each four-corner piece along its own axis, which joins the midpoints of its two end
 * edges, corners 0 to 3 and 1 to 2. The corner order therefore decides which edges count as cuts.
 * Pieces are handled one by one with no shared state, and a single bad piece fails the whole list.
 * The stop flag is read before, between and after the pieces.
 */
#include "frames/frame_members.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "frames/frame_shapes.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxMembers = 10'000;
constexpr double kMaxWidth = 100'000;

std::string text(std::string_view s) { return std::string(s); }

std::string stopped() { return std::string(kStoppedText); }

// The angle of a cut edge against the square cut, in degrees: its sign tells which corner
// of the edge lies further along the axis (positive: the edge's second corner).
double cut_angle(double rx, double ry, const Point& from, const Point& to) {
  const double vx = to.x - from.x;
  const double vy = to.y - from.y;
  const double along = rx * vx + ry * vy;
  // The absolute value makes the result independent of the winding and keeps the angle within -90
  // to 90. With the axis (1, 0), an edge from (0, 0) to (10, 10) gives 45, and a square cut gives
  // 0.
  const double across = std::fabs(rx * vy - ry * vx);
  return std::atan2(along, across) * 180 / std::numbers::pi;
}

}  // namespace

FrameResult<std::vector<models::frame_members::FrameMember>> run_frame_members(
    const models::frame_members::Request& request, const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) return std::unexpected(stopped());
  if (request.items.size() > kMaxMembers) return std::unexpected(text("Frame member limit"));
  std::vector<models::frame_members::FrameMember> members;
  for (const auto& item : request.items) {
    if (stop.load(std::memory_order_relaxed)) return std::unexpected(stopped());
    const auto& p = item.poly;
    if (p.size() != 4 || !std::isfinite(item.width) || item.width <= 0 || item.width > kMaxWidth ||
        !std::ranges::all_of(p, [](const Point& c) { return valid_frame_point(c); }))
      return std::unexpected(text("Invalid frame member"));
    const Point a{p[0].x + (p[3].x - p[0].x) * 0.5, p[0].y + (p[3].y - p[0].y) * 0.5};
    const Point b{p[1].x + (p[2].x - p[1].x) * 0.5, p[1].y + (p[2].y - p[1].y) * 0.5};
    const double axis = std::hypot(b.x - a.x, b.y - a.y);
    // Guards the divisions below, which turn the axis into a unit direction.
    if (axis <= 1e-9) return std::unexpected(text("Degenerate frame member"));
    const double rx = (b.x - a.x) / axis;
    const double ry = (b.y - a.y) / axis;
    // The length spans all corners, so mitred tips count. Corners (0, 0), (100, 0), (90, 10), (10,
    // 10) have an axis from (5, 5) to (95, 5): axis length 90, full length 100, cut angles 45 and
    // -45.
    double least = std::numeric_limits<double>::infinity(), most = -least;
    for (const Point& c : p) {
      least = std::min(least, rx * c.x + ry * c.y);
      most = std::max(most, rx * c.x + ry * c.y);
    }
    members.push_back({item.width, 1, most - least, axis, cut_angle(rx, ry, p[0], p[3]), cut_angle(rx, ry, p[1], p[2]),
                       a, b, p});
  }
  if (stop.load(std::memory_order_relaxed)) return std::unexpected(stopped());
  return members;
}

}  // namespace brennholt::frames
