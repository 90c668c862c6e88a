/*
 * Poses every placement in double precision, finds the pairs that share area and changes the
 * solution in place until they are dealt with. The constructor builds the poses, the tolerances
 * and an index sorted by left side; run then sweeps that index for pairs and handles them one by
 * one. For each pair still overlapping, move_one_nearby tries short moves of either item, and
 * move_to_end is the fallback that lengthens the strip. The index keeps the original left sides
 * throughout, so searches widen their range to find items that have moved since. Width and
 * densities are written back once, after the last pair.
 */
#include "tivver/io/separate_placements.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "tivver/geometry/overlap_thickness.hpp"
#include "tivver/io/detail/written_outline.hpp"

namespace tivver {

namespace {

using geometry::DPoint;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The move lengths tried, in float steps, shortest first.
constexpr std::array<int, 12> kMoveSteps{1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, kMaxSeparationSteps};
// Directions lie 22.5 degrees apart. With 12 lengths and two items to move, a pair costs at most
// 384 trial poses before it goes to the end of the strip.
constexpr int kMoveDirections = 16;

using detail::OutlineBox;
using detail::written_value;

bool boxes_meet(const OutlineBox& a, const OutlineBox& b, double slack) {
  return a.x_min <= b.x_max + slack && b.x_min <= a.x_max + slack && a.y_min <= b.y_max + slack &&
         b.y_min <= a.y_max + slack;
}

struct Posed {
  std::vector<DPoint> ring;
  OutlineBox box;
};

// As a checker poses it from the written numbers: radians are the degrees times pi / 180,
// then x c - y s + tx and x s + y c + ty, evaluated in this order (the geometry's build
// forbids fused multiply-adds).
Posed pose(const std::vector<DPoint>& outline, const ExtTransformation& placement) {
  const double theta = written_value(placement.rotation) * (std::numbers::pi / 180.0);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double tx = written_value(placement.translation.x);
  const double ty = written_value(placement.translation.y);
  Posed posed;
  posed.ring.reserve(outline.size());
  for (const DPoint& p : outline) posed.ring.push_back({p.x * c - p.y * s + tx, p.x * s + p.y * c + ty});
  posed.box = detail::box_of(posed.ring);
  return posed;
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, zero when the three are in line.
double cross(const DPoint& o, const DPoint& a, const DPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double squared_distance_to_segment(const DPoint& p, const DPoint& a, const DPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // The clamp keeps the nearest point on the segment: for p (3, 4) and the segment (0, 0) to (2,
  // 0), t is 1.5, clamped to 1, and the squared distance is 1 + 16 = 17. A segment of zero length
  // is treated as its first point.
  const double t =
      length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  const double ex = a.x + t * dx - p.x;
  const double ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// Whether two segments cross or come within `near`; a doubtful sign answers yes.
bool segments_near(const DPoint& a0, const DPoint& a1, const DPoint& b0, const DPoint& b1,
                   double near) {
  // Each segment has its ends on both sides of the other's line, or on it. Segments in one line
  // give zeros and answer yes even with a gap between them; that costs only the exact thickness
  // test later.
  if (cross(a0, a1, b0) * cross(a0, a1, b1) <= 0.0 && cross(b0, b1, a0) * cross(b0, b1, a1) <= 0.0) {
    return true;
  }
  // Segments that do not cross are closest at an end of one of them, so four point distances
  // suffice. Comparing squares spares the roots.
  const double near2 = near * near;
  return squared_distance_to_segment(a0, b0, b1) <= near2 ||
         squared_distance_to_segment(a1, b0, b1) <= near2 ||
         squared_distance_to_segment(b0, a0, a1) <= near2 ||
         squared_distance_to_segment(b1, a0, a1) <= near2;
}

// Counts the edges that a ray from p towards larger x crosses; an odd count means inside. Using >
// for both ends counts a vertex at exactly p's height once where the boundary passes through it,
// and skips level edges, so the division is never by zero.
bool inside(const DPoint& p, const std::vector<DPoint>& ring) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const DPoint& a = ring[i];
    const DPoint& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The edges (by their first vertex) whose boxes meet the window.
std::vector<std::size_t> edges_meeting(const std::vector<DPoint>& ring, const OutlineBox& window) {
  std::vector<std::size_t> edges;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const DPoint& a = ring[i];
    const DPoint& b = ring[i + 1 == ring.size() ? 0 : i + 1];
    const OutlineBox edge{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (boxes_meet(edge, window, 0.0)) edges.push_back(i);
  }
  return edges;
}

// Whether two posed outlines certainly share no area: their boundaries keep more than `near`
// apart and neither lies inside the other. Edges outside the common part of the boxes are
// that far from the other outline already.
bool certainly_apart(const Posed& a, const Posed& b, double near) {
  const OutlineBox window{std::max(a.box.x_min, b.box.x_min) - near, std::max(a.box.y_min, b.box.y_min) - near,
                   std::min(a.box.x_max, b.box.x_max) + near, std::min(a.box.y_max, b.box.y_max) + near};
  if (window.x_min > window.x_max || window.y_min > window.y_max) return true;
  const std::vector<std::size_t> edges_a = edges_meeting(a.ring, window);
  const std::vector<std::size_t> edges_b = edges_meeting(b.ring, window);
  const auto next = [](const std::vector<DPoint>& ring, std::size_t i) -> const DPoint& {
    return ring[i + 1 == ring.size() ? 0 : i + 1];
  };
  for (const std::size_t i : edges_a) {
    for (const std::size_t j : edges_b) {
      if (segments_near(a.ring[i], next(a.ring, i), b.ring[j], next(b.ring, j), near)) return false;
    }
  }
  // With the boundaries known to be apart, a whole outline lies on one side of the other, so one
  // vertex decides. Both directions are needed because either outline may enclose the other.
  // Neither ring may be empty here.
  return !inside(a.ring.front(), b.ring) && !inside(b.ring.front(), a.ring);
}

// Vectors per placement share the index of layout.placed_items, so placements without an outline
// keep a slot with an empty ring. A move has to replace posed_[i] and the item's transformation
// together, since later tests read the pose and the result is written from the transformation.
class Separation {
 public:
  Separation(const ExtSPInstance& instance, ExtSPSolution& solution)
      : solution_(solution), height_(written_value(instance.strip_height)), width_(solution.strip_width) {
    std::unordered_map<std::uint64_t, std::size_t> index_of;
    for (const ExtItem& item : instance.items) {
      // For a repeated id the first item wins, as emplace leaves an existing entry alone. The
      // later outline is still stored, which keeps the indices in step.
      index_of.emplace(item.id, outlines_.size());
      outlines_.push_back(detail::written_outline(item.shape));
    }
    const std::vector<ExtPlacedItem>& placed = solution.layout.placed_items;
    double largest = std::max(double{width_}, height_);
    double widest = 0.0;
    for (const ExtPlacedItem& item : placed) {
      const auto found = index_of.find(item.item_id);
      outline_of_placement_.push_back(found == index_of.end() ? kNoOutline : found->second);
      // posed_.size() is the index of the placement being added, so its entry in
      // outline_of_placement_ must be pushed before this line.
      posed_.push_back(pose(outline(posed_.size()), item.transformation));
      const OutlineBox& box = posed_.back().box;
      if (posed_.back().ring.empty()) continue;
      largest = std::max({largest, std::fabs(box.x_min), std::fabs(box.y_min), std::fabs(box.x_max),
                          std::fabs(box.y_max)});
      widest = std::max(widest, box.x_max - box.x_min);
    }
    engine_boxes_.reserve(posed_.size());
    for (const Posed& posed : posed_) engine_boxes_.push_back(posed.box);
    step_ = detail::float_step(largest);
    // Items moved past the end reach one item width further.
    const double reach = largest + widest;
    // The spacing of doubles, not floats: at a reach of 5,000 it is 2^-40, so 64 steps are about
    // 5.8e-11, while one float step there is about 0.00049.
    thickness_ = kSharedThicknessSteps * (std::nextafter(reach, kInfinity) - reach);
    near_ = thickness_;
    widest_ = widest;
    // Searches compare current boxes with original left sides; the 128 float steps leave room for
    // a neighbour that has moved since.
    query_slack_ = near_ + 2.0 * kMaxSeparationSteps * step_;

    by_x_.reserve(posed_.size());
    for (std::size_t i = 0; i < posed_.size(); ++i) {
      if (!posed_[i].ring.empty()) by_x_.push_back(i);
    }
    std::ranges::sort(by_x_, {}, [this](std::size_t i) { return posed_[i].box.x_min; });
    for (const std::size_t i : by_x_) sorted_x_min_.push_back(posed_[i].box.x_min);
    moved_to_end_.assign(posed_.size(), false);
  }

  PlacementSeparation run() {
    PlacementSeparation result;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t k = 0; k < by_x_.size(); ++k) {
      const std::size_t a = by_x_[k];
      // Nothing has moved yet, so the sorted left sides are exact, and the first item starting
      // beyond a's right side ends the search for a. Each pair comes up once, with the item
      // further left as a.
      for (std::size_t l = k + 1; l < by_x_.size() && sorted_x_min_[l] <= posed_[a].box.x_max + near_; ++l) {
        const std::size_t b = by_x_[l];
        if (shares_area(posed_[a], b)) pairs.emplace_back(a, b);
      }
    }
    result.overlapping_pairs = pairs.size();
    const float width_before = width_;
    for (const auto& [a, b] : pairs) {
      if (!shares_area(posed_[a], b)) continue;  // an earlier move freed it
      // The item further right is tried first at each length, and it is also the one sent to the
      // end if no short move works.
      if (const auto moved = move_one_nearby(b, a)) {
        ++result.moved_items;
        result.largest_move = std::max(result.largest_move, *moved);
        continue;
      }
      move_to_end(b);
      ++result.items_moved_to_end;
    }
    if (width_ != width_before) {
      // Density falls as the strip grows around the same items: from width 100 to 125, kept is 0.8
      // and a density of 0.75 becomes 0.6.
      const float kept = width_before / width_;
      solution_.strip_width = width_;
      solution_.density *= kept;
      solution_.layout.density *= kept;
    }
    return result;
  }

 private:
  static constexpr std::size_t kNoOutline = std::numeric_limits<std::size_t>::max();

  const std::vector<DPoint>& outline(std::size_t placement) const {
    static const std::vector<DPoint> none;
    const std::size_t index = outline_of_placement_[placement];
    return index == kNoOutline ? none : outlines_[index];
  }

  // Whether `posed`, an outline somewhere, shares area with placement `other` where it lies
  // now.
  bool shares_area(const Posed& posed, std::size_t other) const {
    const Posed& there = posed_[other];
    // Cheap tests come first: boxes, then boundaries, and the thickness is computed just for pairs
    // these cannot rule out. A shared part within thickness_ does not count, so touching items
    // pass.
    if (!boxes_meet(posed.box, there.box, near_) || certainly_apart(posed, there, near_)) return false;
    return geometry::overlap_thickness(posed.ring, there.ring) > thickness_;
  }

  // Whether `posed`, placement `self` somewhere near its place, shares area with no other item.
  bool is_free(const Posed& posed, std::size_t self) const {
    const OutlineBox& box = posed.box;
    // An item reaching the box from the left starts at most one largest width before it. For a box
    // from 300 to 340 and a widest item of 50, candidates start between 250 and 340, plus the
    // slack at both ends.
    const auto first = std::ranges::lower_bound(sorted_x_min_, box.x_min - widest_ - query_slack_);
    for (auto at = first; at != sorted_x_min_.end() && *at <= box.x_max + query_slack_; ++at) {
      const std::size_t other = by_x_[static_cast<std::size_t>(at - sorted_x_min_.begin())];
      if (other != self && !moved_to_end_[other] && shares_area(posed, other)) return false;
    }
    // Items at the end lie far from their sorted left side, so they are skipped above and tested
    // here by their current pose.
    for (const std::size_t other : end_items_) {
      if (other != self && shares_area(posed, other)) return false;
    }
    return true;
  }

  // No side of the box further outside the strip than the engine left it.
  bool no_further_out(const OutlineBox& box, std::size_t placement) const {
    // An item the engine left at x = -0.002 may stay there but go no lower, while one starting at
    // 3 may move left as far as 0. The right limit follows width_, which grows when items go to
    // the end.
    const OutlineBox& before = engine_boxes_[placement];
    return box.x_min >= std::min(0.0, before.x_min) && box.y_min >= std::min(0.0, before.y_min) &&
           box.x_max <= std::max(written_value(width_), before.x_max) &&
           box.y_max <= std::max(height_, before.y_max);
  }

  // Moves `first` (or else `second`) the fewest float steps, tried in the directions that
  // lead away from the other item first, to a free place. Answers the length of the move.
  std::optional<double> move_one_nearby(std::size_t first, std::size_t second) {
    const auto away = [this](std::size_t from, std::size_t other) {
      const OutlineBox& a = posed_[from].box;
      const OutlineBox& b = posed_[other].box;
      // Differences of doubled box centres; only their direction matters. Coinciding centres give
      // angle 0, so the move towards larger x is tried first.
      const double dx = (a.x_min + a.x_max) - (b.x_min + b.x_max);
      const double dy = (a.y_min + a.y_max) - (b.y_min + b.y_max);
      std::array<double, kMoveDirections> angles{};
      for (int k = 0; k < kMoveDirections; ++k) angles[k] = 2.0 * std::numbers::pi * k / kMoveDirections;
      const double toward = std::atan2(dy, dx);
      std::ranges::sort(angles, {}, [toward](double angle) { return -std::cos(angle - toward); });
      return angles;
    };
    const std::array<std::size_t, 2> movers{first, second};
    const std::array<std::array<double, kMoveDirections>, 2> directions{away(first, second),
                                                                        away(second, first)};
    // Length is the outer loop, so both items try all directions at one length before a longer one
    // is considered.
    for (const int steps : kMoveSteps) {
      const double length = steps * double{step_};
      for (std::size_t m = 0; m < movers.size(); ++m) {
        const std::size_t i = movers[m];
        const ExtTransformation before = solution_.layout.placed_items[i].transformation;
        for (const double angle : directions[m]) {
          ExtTransformation moved = before;
          moved.translation.x = static_cast<float>(before.translation.x + length * std::cos(angle));
          moved.translation.y = static_cast<float>(before.translation.y + length * std::sin(angle));
          // Rounding to float can swallow a short move. The tests below likewise judge the rounded
          // placement, which is what gets stored.
          if (moved == before) continue;
          Posed posed = pose(outline(i), moved);
          if (!no_further_out(posed.box, i) || !is_free(posed, i)) continue;
          posed_[i] = std::move(posed);
          solution_.layout.placed_items[i].transformation = moved;
          return std::hypot(double{moved.translation.x} - before.translation.x,
                            double{moved.translation.y} - before.translation.y);
        }
      }
    }
    return std::nullopt;
  }

  // Moves placement `i` at its height past everything placed, which lengthens the strip.
  void move_to_end(std::size_t i) {
    // The end is the furthest right side of any pose or the strip width, whichever is larger, so
    // items sent here earlier are cleared as well.
    double end = written_value(width_);
    for (const Posed& posed : posed_) end = std::max(end, posed.box.x_max);
    ExtTransformation& placement = solution_.layout.placed_items[i].transformation;
    const double shift = end - posed_[i].box.x_min + 2.0 * double{detail::float_step(end)};
    placement.translation.x = static_cast<float>(placement.translation.x + shift);
    Posed posed = pose(outline(i), placement);
    // The float translation may round the shift down, so the item is stepped right until its left
    // side is strictly past the end.
    while (posed.box.x_min <= end) {
      placement.translation.x =
          std::nextafter(placement.translation.x, std::numeric_limits<float>::infinity());
      posed = pose(outline(i), placement);
    }
    width_ = std::max(width_, static_cast<float>(posed.box.x_max));
    // The cast to float can round below the item's right side; the width rises until its written
    // value covers the box.
    while (written_value(width_) < posed.box.x_max) {
      width_ = std::nextafter(width_, std::numeric_limits<float>::infinity());
    }
    posed_[i] = std::move(posed);
    // Both records are needed: the flag takes the item out of the sorted search, and the list
    // brings it back into is_free.
    moved_to_end_[i] = true;
    end_items_.push_back(i);
  }

  ExtSPSolution& solution_;
  double height_;
  // Working copy; the solution keeps its old width until run finishes.
  float width_;
  std::vector<std::vector<DPoint>> outlines_;  // per item of the instance
  std::vector<std::size_t> outline_of_placement_;
  std::vector<Posed> posed_;       // per placement, where it lies now
  std::vector<OutlineBox> engine_boxes_;  // per placement, where the engine left it
  float step_ = 0.0f;              // a float step at the layout's largest coordinate
  double thickness_ = 0.0;  // shared parts up to this thick are rounding
  double near_ = 0.0;       // boundaries farther apart share nothing
  double widest_ = 0.0;
  double query_slack_ = 0.0;
  std::vector<std::size_t> by_x_;  // placements by where the engine left their left side
  // Entry k belongs to placement by_x_[k]; is_free turns a position here into an index there, so
  // the two must keep the same order.
  std::vector<double> sorted_x_min_;
  std::vector<bool> moved_to_end_;
  std::vector<std::size_t> end_items_;
};

}  // namespace

PlacementSeparation separate_placements(const ExtSPInstance& instance, ExtSPSolution& solution) {
  PlacementSeparation result = Separation(instance, solution).run();
  if (result.overlapping_pairs > 0) {
    spdlog::info("[IO] #{} pairs of items shared area as posed from the written placements: "
                 "#{} items moved by up to {:.3g}",
                 result.overlapping_pairs, result.moved_items, result.largest_move);
  }
  if (result.items_moved_to_end > 0) {
    // By now run has stored the new width, so the message shows the lengthened strip.
    spdlog::warn("[IO] #{} items had no free place nearby and were moved past the layout's end: "
                 "strip width {}", result.items_moved_to_end, solution.strip_width);
  }
  return result;
}

}  // namespace tivver
