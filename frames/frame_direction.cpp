/*
 * Judges whether stretches of a polyline run close to vertical, and gives each a typical x. The
 * judgement rests on four points spaced evenly along the arc length, so densely set nodes weigh no
 * more than sparse ones. One entry point judges a single stretch, the other every stretch between
 * two nodes of a list. Both build the running arc lengths themselves and pass them to judge, which
 * needs one length per node, starting at 0.
 */
#include "frames/frame_direction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace brennholt::frames {
namespace {

constexpr double kNearVertical = 10.00000001;  // degrees
constexpr double kLeastRise = 0.1;
constexpr double kDegrees = 180 / std::numbers::pi;
constexpr std::array<double, 4> kSampleFractions{0.2, 0.4, 0.6, 0.8};

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

// Signs are dropped, so up and down count alike: 0 is vertical and 90 level. Two equal points also
// give 0.
double angle_from_vertical(double dx, double dy) { return std::atan2(std::fabs(dx), std::fabs(dy)) * kDegrees; }

// The stretch of `nodes` (its first node first) with its arc lengths `arc` (arc[0] = 0).
NodeDirection judge(std::span<const Point> nodes, std::span<const double> arc, std::size_t start) {
  const std::size_t last = nodes.size() - 1;
  const double total = arc[last];
  std::array<Point, 4> samples;
  for (std::size_t s = 0; s < kSampleFractions.size(); ++s) {
    const double m = kSampleFractions[s] * total;
    // The smallest k in 1 … last with arc[k] ≥ m (the last when none is).
    const auto found = std::lower_bound(arc.begin() + 1, arc.begin() + static_cast<std::ptrdiff_t>(last) + 1, m);
    // For arc lengths 0, 50, 100 the mark at 60 falls in the second segment, k = 2, with r = 0.2.
    const std::size_t k = std::min(static_cast<std::size_t>(found - arc.begin()), last);
    double denominator = arc[k] - arc[k - 1];
    // When all nodes coincide, each length is 0; the divisor 1 then makes r zero and the sample
    // the node itself.
    if (denominator == 0) denominator = 1;
    const double r = (m - arc[k - 1]) / denominator;
    samples[s] = {nodes[k - 1].x + r * (nodes[k].x - nodes[k - 1].x), nodes[k - 1].y + r * (nodes[k].y - nodes[k - 1].y)};
  }
  std::vector<double> angles = sample_step_angles(samples, 1, 4);
  std::ranges::sort(angles);
  std::array<double, 4> xs{samples[0].x, samples[1].x, samples[2].x, samples[3].x};
  std::ranges::sort(xs);
  const double dy = std::fabs(nodes[last].y - nodes[0].y);
  const double chord = angle_from_vertical(nodes[last].x - nodes[0].x, dy);
  // The middle of the three step angles decides, so one stray step does not: 3, 8 and 40 degrees
  // count as 8. The straight line between the ends may qualify instead. The least rise keeps out
  // coinciding points, whose angles are 0.
  const bool vertical = dy > kLeastRise && (angles[1] <= kNearVertical || chord <= kNearVertical);
  // The median of four values is the mean of the middle two: 10, 12, 13 and 40 give 12.5, so one
  // outlying sample has little pull.
  return {start, start + last, vertical, (xs[1] + xs[2]) / 2};
}

}  // namespace

// Reads the point before each k, so from must be at least 1; to is exclusive.
std::vector<double> sample_step_angles(std::span<const Point> points, std::size_t from, std::size_t to) {
  std::vector<double> angles;
  for (std::size_t k = from; k < to; ++k)
    angles.push_back(angle_from_vertical(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y));
  return angles;
}

// The coordinates are not checked here, and the indices in the result count from the start of the
// given span.
FrameResult<NodeDirection> span_direction(std::span<const Point> points, const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) return fault(kStoppedText);
  if (points.size() < 2 || points.size() > kMaxDirectionNodes) return fault("Frame direction node limit");
  std::vector<double> arc{0};
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (stop.load(std::memory_order_relaxed)) return fault(kStoppedText);
    arc.push_back(arc.back() + std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y));
  }
  return judge(points, arc, 0);
}

FrameResult<std::vector<NodeDirection>> run_frame_direction(const models::frame_direction::Request& request,
                                                            const std::atomic<bool>& stop) {
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
  const auto& nodes = request.points;
  if (stopped()) return fault(kStoppedText);
  if (nodes.size() < 2 || nodes.size() > kMaxDirectionNodes) return fault("Frame direction node limit");
  if (!std::ranges::all_of(nodes, [](const Point& p) { return valid_frame_point(p); }))
    return fault("Invalid frame direction coordinate");
  std::vector<NodeDirection> answer;
  std::vector<double> arc;
  for (std::size_t s = 0; s + 1 < nodes.size(); ++s) {
    // The lengths restart at each first node and grow by one entry per end node, so no stretch is
    // summed again from its start. Four nodes give 6 answers, ordered by start and then by end.
    arc.assign(1, 0.0);
    for (std::size_t e = s + 1; e < nodes.size(); ++e) {
      if (stopped()) return fault(kStoppedText);
      arc.push_back(arc.back() + std::hypot(nodes[e].x - nodes[e - 1].x, nodes[e].y - nodes[e - 1].y));
      answer.push_back(judge(std::span(nodes).subspan(s, e - s + 1), arc, s));
    }
  }
  if (stopped()) return fault(kStoppedText);
  return answer;
}

}  // namespace brennholt::frames
