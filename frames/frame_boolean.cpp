/*
 * Runs polygon unions and differences on a whole-number grid through the Clipper shim and derives
 * coverage from them. Input is checked and charged to the budget, rounded to grid units, clipped
 * with a callback that can stop the run, and scaled back to millimetres. Coverage compares exact
 * grid areas before and after a difference, whereas the outline fraction samples points and needs
 * no boolean. Helpers at the end build rail rectangles and order polygons by size.
 */
#include "frames/frame_boolean.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "frames/clipper_shim.hpp"
#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr double kGrid = 1000;  // whole units per millimetre
constexpr std::size_t kMaxSamplesPerEdge = 1'000'000;
constexpr double kInsideTolerance = -0.25;

// Holds area sums exactly where products of 64-bit coordinates would overflow.
__extension__ typedef __int128 Wide;

std::string text(std::string_view s) { return std::string(s); }

// floor(v × 1000 + 0.5), saturating; a value that is not a number becomes 0.
std::int64_t to_grid(double v) {
  // Halves go up, also below zero: a scaled -2.5 becomes -2. Rounding away from zero, as used for
  // result points, would give -3.
  const double scaled = std::floor(v * kGrid + 0.5);
  // These tests must precede the cast, which is undefined for NaN and for values out of range. The
  // upper one includes 2^63, the first value that no longer fits.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (scaled < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(scaled);
}

// Twice the signed area by the trapezoid rule, A = −½ Σ (xᵢ + xᵢ₋₁)(yᵢ₋₁ − yᵢ), exact on the grid.
template <class X, class Y>
Wide twice_area(std::size_t n, X x, Y y) {
  Wide sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = i == 0 ? n - 1 : i - 1;
    // Index j is the previous point, with the last before the first. A square of 1000 units wound
    // (0,0), (1000,0), (1000,1000), (0,1000) sums to +2,000,000, and the reverse winding to the
    // negative.
    sum -= static_cast<Wide>(x(i) + x(j)) * static_cast<Wide>(y(j) - y(i));
  }
  return sum;
}

double magnitude(Wide v) { return std::fabs(static_cast<double>(v)); }

// The first point of the polygon that breaks the coordinate rule, or its size.
std::size_t first_invalid_point(const Ring& polygon) {
  const auto found = std::ranges::find_if(polygon, [](const Point& p) { return !valid_frame_point(p); });
  return static_cast<std::size_t>(found - polygon.begin());
}

// The polygon checks, one step per point before its coordinates are looked at.
FrameStatus check_polygon(const Ring& polygon, FrameWorkBudget& budget) {
  if (polygon.size() < 3) return std::unexpected(text("Invalid frame boolean polygon"));
  const std::size_t bad = first_invalid_point(polygon);
  // Points are charged up to and including the first bad one. If the budget runs out here, its
  // error is reported instead of the coordinate error.
  if (auto step = budget.tick(bad == polygon.size() ? bad : bad + 1); !step) return step;
  if (bad != polygon.size()) return std::unexpected(text("Invalid frame boolean coordinate"));
  return {};
}

// Frees the shim's result on every way out.
struct ResultHolder {
  ClipResult* result;
  ~ResultHolder() { clip_result_free(result); }
};

}  // namespace

FrameStatus prepare_boolean_input(const Rings& polygons, FrameWorkBudget& budget) {
  std::uint64_t points = 0;
  for (const Ring& polygon : polygons) points += polygon.size();
  // Totals are tested before any polygon is walked, so oversized input costs no steps.
  if (polygons.size() > kMaxBooleanPolygons || points > kMaxBooleanPoints)
    return std::unexpected(text("Frame boolean input limit"));
  for (const Ring& polygon : polygons)
    if (auto checked = check_polygon(polygon, budget); !checked) return checked;
  return {};
}

FrameResult<ClipperPaths> to_clipper_paths(const Rings& polygons, FrameWorkBudget& budget) {
  if (auto checked = prepare_boolean_input(polygons, budget); !checked) return std::unexpected(checked.error());
  ClipperPaths paths;
  for (const Ring& polygon : polygons) {
    // The second pass of the same check, after prepare_boolean_input: each converted point costs
    // two steps in all, which counts towards where a large request reaches its limit.
    if (auto checked = check_polygon(polygon, budget); !checked) return std::unexpected(checked.error());
    paths.counts.push_back(polygon.size());
    for (const Point& p : polygon) {
      // Flat layout, x and y alternating, with one point count per polygon: a triangle adds six
      // coordinates and the count 3.
      paths.coordinates.push_back(to_grid(p.x));
      paths.coordinates.push_back(to_grid(p.y));
    }
  }
  return paths;
}

std::int32_t clipper_cancel_callback(void* context) {
  auto& cancel = *static_cast<ClipCancelContext*>(context);
  if (auto step = cancel.budget.tick(); !step) {
    // The callback can return only a number, so the budget's message is parked in the context for
    // frame_boolean to pick up.
    cancel.error = std::move(step.error());
    return 1;
  }
  return 0;
}

FrameResult<BooleanResult> frame_boolean(const Rings& subject, const Rings& clip, BooleanOperation operation,
                                         bool even_odd, FrameWorkBudget& budget) {
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  auto subject_paths = to_clipper_paths(subject, budget);
  if (!subject_paths) return std::unexpected(subject_paths.error());
  auto clip_paths = to_clipper_paths(clip, budget);
  if (!clip_paths) return std::unexpected(clip_paths.error());

  // Lives on the stack and is reached through a raw pointer, so it must outlast the clipping call.
  ClipCancelContext context{budget, {}};
  const int clip_type = operation == BooleanOperation::union_of ? 1 : 2;
  // Ownership passes to the holder at once, so the early returns below cannot leak the result.
  ResultHolder held{clip_paths_cancellable(subject_paths->coordinates.data(), subject_paths->counts.data(),
                                           subject_paths->counts.size(), clip_paths->coordinates.data(),
                                           clip_paths->counts.data(), clip_paths->counts.size(), clip_type,
                                           even_odd ? 0 : 1, clipper_cancel_callback, &context)};
  // A stored message means the budget stopped the run; without one the clipping itself failed.
  if (!held.result) return std::unexpected(context.error.empty() ? text("Frame boolean failed") : context.error);

  const std::size_t count = clip_result_path_count(held.result);
  if (count > kMaxBooleanPolygons) return std::unexpected(text("Frame boolean output limit"));
  BooleanResult result;
  result.node_total = clip_result_node_total(held.result);
  result.outermost = clip_result_outermost(held.result);
  std::uint64_t points = 0;
  for (std::size_t path = 0; path < count; ++path) {
    const std::size_t length = clip_result_path_len(held.result, path);
    points += length;
    // Both limit and budget are consulted before a path is copied, so memory does not grow past
    // them.
    if (points > kMaxBooleanPoints) return std::unexpected(text("Frame boolean output limit"));
    if (auto step = budget.tick(length); !step) return std::unexpected(step.error());
    Ring& polygon = result.polygons.emplace_back();
    polygon.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
      std::int64_t x = 0, y = 0;
      clip_result_point(held.result, path, i, &x, &y);
      polygon.push_back({static_cast<double>(x) / kGrid, static_cast<double>(y) / kGrid});
    }
  }
  return result;
}

FrameResult<double> frame_coverage_boolean(const Ring& polygon, const Rings& covers, FrameWorkBudget& budget) {
  if (polygon.size() < 3 || polygon.size() > kMaxBooleanPoints)
    return std::unexpected(text("Invalid frame coverage polygon"));
  // Uses the same rounding as the conversion for clipping, so whole and remainder are measured on
  // the same polygon.
  const Wide whole = twice_area(
      polygon.size(), [&](std::size_t i) { return to_grid(polygon[i].x); },
      [&](std::size_t i) { return to_grid(polygon[i].y); });
  auto rest = frame_boolean(Rings{polygon}, covers, BooleanOperation::difference, true, budget);
  if (!rest) return std::unexpected(rest.error());
  // Result points back on the grid, halves away from zero.
  auto grid = [](double v) { return static_cast<std::int64_t>(std::llround(v * kGrid)); };
  // Areas are summed with their signs and made positive only at the end, so holes in the remainder
  // reduce it.
  Wide remaining = 0;
  for (const Ring& part : rest->polygons)
    remaining += twice_area(
        part.size(), [&](std::size_t i) { return grid(part[i].x); }, [&](std::size_t i) { return grid(part[i].y); });
  // For a 10 × 2 mm rectangle the doubled area is 40,000,000; a remainder of 10,000,000 gives
  // 0.75. The floor of 2, one grid square doubled, prevents division by zero for a polygon that
  // collapses on the grid.
  return 1 - magnitude(remaining) / std::max(magnitude(whole), 2.0);
}

FrameResult<InsideFraction> quad_inside_fraction(const Quad& quad, const Rings& region, FrameWorkBudget& budget) {
  InsideFraction result;
  std::size_t inside = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const Point& from = quad[k];
    const Point& to = quad[(k + 1) % 4];
    const double length = frame_distance(from, to);
    // Samples lie at most 4 mm apart: a 10 mm edge gets 3 intervals and 4 samples. Even an edge
    // without length gets one interval, so t is never 0/0.
    const double intervals = std::max(std::ceil(length / 4), 1.0);
    // Written as a negation so that a NaN length fails too, before it is cast to a count.
    if (!(intervals <= static_cast<double>(kMaxSamplesPerEdge))) return std::unexpected(text("Frame fitting sample limit"));
    const auto n = static_cast<std::size_t>(intervals);
    // Both ends are included, so each corner is sampled by two edges and weighs double.
    for (std::size_t i = 0; i <= n; ++i) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      ++result.samples;
      // Samples are still counted for an empty region, which makes the fraction 0 rather than 0/0.
      if (region.empty()) continue;
      const double t = static_cast<double>(i) / static_cast<double>(n);
      const Point sample{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
      auto clearance = ring_clearance(sample, region, budget);
      if (!clearance) return std::unexpected(clearance.error());
      if (*clearance >= kInsideTolerance) ++inside;
    }
  }
  result.fraction = static_cast<double>(inside) / static_cast<double>(result.samples);
  return result;
}

// Pairs height i with span first_span + i, so spans must reach that far; the access is not
// checked. Each height is the middle of its band: 50 with width 6 covers 47 to 53.
Rings rail_band_rectangles(std::span<const double> heights, std::span<const RailSpan> spans, std::size_t first_span,
                           double width) {
  Rings rectangles;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const RailSpan& span = spans[first_span + i];
    const double top = heights[i] - width / 2;
    // Not always identical to span.right: subtracting and adding back can change the last bit, so
    // shortening this may shift results.
    const double right = span.left + (span.right - span.left);
    rectangles.push_back({{span.left, top}, {right, top}, {right, top + width}, {span.left, top + width}});
  }
  return rectangles;
}

void sort_polygons_by_area(Rings& polygons) {
  auto area_bits = [](const Ring& polygon) {
    double twice = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = i == 0 ? n - 1 : i - 1;
      twice -= (polygon[i].x + polygon[j].x) * (polygon[j].y - polygon[i].y);
    }
    // For doubles that are not negative, the bit patterns sort like the values. Comparing them as
    // integers also keeps the order well defined if an area is NaN, which then sorts first.
    return std::bit_cast<std::uint64_t>(std::fabs(twice / 2));
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> keys;
  for (std::size_t i = 0; i < polygons.size(); ++i) keys.emplace_back(area_bits(polygons[i]), i);
  // Largest first; polygons of equal area keep their given order.
  std::ranges::stable_sort(keys, [](const auto& a, const auto& b) { return a.first > b.first; });
  Rings sorted;
  sorted.reserve(polygons.size());
  // Each index occurs once in keys, so no polygon is moved from twice.
  for (const auto& [bits, index] : keys) sorted.push_back(std::move(polygons[index]));
  polygons = std::move(sorted);
}

}  // namespace brennholt::frames
