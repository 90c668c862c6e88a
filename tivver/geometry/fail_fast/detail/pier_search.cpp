/*
 * Picks segments that cover what the poles leave bare. pier_candidates sweeps rays at many angles
 * and offsets across the polygon and clips them into pieces, while sample_points lays a grid over
 * the uncovered interior. choose_piers then runs one round per pier, scoring every candidate by
 * the summed squared distances that would remain and keeping the lowest. Later rounds see the
 * piers already chosen through `to_piers`, so each choice builds on those before it.
 */
#include "tivver/geometry/fail_fast/detail/pier_search.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tivver/geometry/fail_fast/clip_ray.hpp"
#include "tivver/geometry/linspace.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry::detail {

namespace {

constexpr std::size_t kRayOffsets = 200;
constexpr std::size_t kRayAngles = 90;  // of 91 values from 0 to pi: 0, 2, ..., 178 degrees
constexpr std::size_t kGridSide = 100;

// Area centroid from the signed cross products of the edges and the polygon's stored area.
Point centroid(const SimplePolygon& polygon) {
  const std::vector<Point>& p = polygon.points();
  float x_sum = 0.0f;
  float y_sum = 0.0f;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i];
    const Point b = p[i + 1 == p.size() ? 0 : i + 1];
    const float cross = a.x * b.y - b.x * a.y;
    x_sum += (a.x + b.x) * cross;
    y_sum += (a.y + b.y) * cross;
  }
  const float six_area = 6.0f * polygon.area();
  return {x_sum / six_area, y_sum / six_area};
}

// Sample points in structure-of-arrays form, so that the loss loops vectorise.
struct Samples {
  std::vector<float> x;
  std::vector<float> y;
};

// Runs x outermost and y innermost, which fixes the order in which the loss is later summed. A
// point exactly on a pole's rim counts as covered, and with no poles every grid point inside the
// polygon stays.
Samples sample_points(const SimplePolygon& polygon, const Rect& square,
                      std::span<const Circle> poles) {
  const std::vector<float> xs = linspace(square.x_min, square.x_max, kGridSide);
  const std::vector<float> ys = linspace(square.y_min, square.y_max, kGridSide);
  Samples samples;
  for (float x : xs) {
    for (float y : ys) {
      const Point p{x, y};
      if (!polygon.contains_point(p)) continue;
      const bool outside_poles = std::all_of(poles.begin(), poles.end(), [&](const Circle& c) {
        return squared_distance(p, c.center) > c.radius * c.radius;
      });
      if (!outside_poles) continue;
      samples.x.push_back(x);
      samples.y.push_back(y);
    }
  }
  return samples;
}

// Distance from each sample to the segment, written into `out`. The closest point follows
// distance_to: the start before it, the end beyond it, the projection between.
void distances_to_segment(const Samples& samples, const Edge& segment, std::vector<float>& out) {
  const std::size_t n = samples.x.size();
  const float sx = segment.start.x;
  const float sy = segment.start.y;
  const float ex = segment.end.x;
  const float ey = segment.end.y;
  const float lx = ex - sx;
  const float ly = ey - sy;
  const float q = lx * lx + ly * ly;
  const float* px = samples.x.data();
  const float* py = samples.y.data();
  // `out` is written without being resized, so it must already hold one value per sample.
  float* result = out.data();
  if (q == 0.0f) {
    for (std::size_t i = 0; i < n; ++i) {
      const float dx = px[i] - sx;
      const float dy = py[i] - sy;
      result[i] = std::sqrt(dx * dx + dy * dy);
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float t = ((px[i] - sx) * lx + (py[i] - sy) * ly) / q;
    const float cx = t < 0.0f ? sx : (t > 1.0f ? ex : sx + lx * t);
    const float cy = t < 0.0f ? sy : (t > 1.0f ? ey : sy + ly * t);
    const float dx = px[i] - cx;
    const float dy = py[i] - cy;
    result[i] = std::sqrt(dx * dx + dy * dy);
  }
}

}  // namespace

std::vector<Edge> pier_candidates(const SimplePolygon& polygon) {
  const Rect& box = polygon.bbox();
  const float side = std::max(box.width(), box.height());
  const Rect square = square_around(box);
  const Point c = centroid(polygon);
  const auto base = Edge::try_new({c.x, c.y - 2.0f * side}, {c.x, c.y + 2.0f * side});
  // Fails when both ends round to the same point, as with a side of zero.
  if (!base) fatal_error(base.error());

  const std::vector<float> angles = linspace(0.0f, std::numbers::pi_v<float>, kRayAngles + 1);
  std::vector<Point> crossings;
  std::vector<Edge> candidates;
  // Stops before the last value, pi, where the rays would run in the same direction as at angle 0.
  for (std::size_t a = 0; a < kRayAngles; ++a) {
    for (std::size_t k = 0; k < kRayOffsets; ++k) {
      // With x_min -50 and side 100 the offsets run from -50 in steps of 0.5 to 49.5; the far end,
      // 50, is not used.
      const float tx = square.x_min + static_cast<float>(k) * side / static_cast<float>(kRayOffsets);
      const Transformation shift = transformation_from_dt(DTransformation{0.0f, {tx, 0.0f}});
      const Transformation t = transformation_rotate(shift, angles[a]);
      const Edge ray{t.apply(base->start), t.apply(base->end)};
      // The rays are long enough to start and end outside a polygon centred on its centroid,
      // as item shapes are; for any other polygon a ray ending inside is passed over.
      if (polygon.contains_point(ray.start) || polygon.contains_point(ray.end)) continue;
      clip_ray(polygon, ray, crossings, candidates);
    }
  }
  return candidates;
}

std::expected<std::vector<Edge>, std::string> choose_piers(const SimplePolygon& polygon,
                                                           std::span<const Circle> poles,
                                                           std::uint64_t count) {
  std::vector<Edge> piers;
  // Returning before the search means a count of zero succeeds even for a polygon with no
  // candidates.
  if (count == 0) return piers;

  const Rect& box = polygon.bbox();
  const float w = box.width();
  const float h = box.height();
  const float side = std::max(w, h);
  const std::vector<Edge> candidates = pier_candidates(polygon);
  const Samples samples = sample_points(polygon, square_around(box), poles);
  const std::size_t n = samples.x.size();

  // The cap on every distance is the product of the box's sides, not its diagonal.
  const float cap = std::sqrt((w * w) * (h * h));
  const float reach = 0.1f * side;

  std::vector<float> to_piers(n);
  std::vector<float> to_poles(n);
  std::vector<float> scratch(n);
  std::vector<float> values(n);
  for (std::uint64_t round = 0; round < count; ++round) {
    // Rebuilt each round from the piers so far; in the first round every sample stands at the cap.
    std::fill(to_piers.begin(), to_piers.end(), cap);
    for (const Edge& pier : piers) {
      distances_to_segment(samples, pier, scratch);
      for (std::size_t i = 0; i < n; ++i) to_piers[i] = std::min(to_piers[i], scratch[i]);
    }
    std::fill(to_poles.begin(), to_poles.end(), cap);
    for (const Circle& pole : poles) {
      for (std::size_t i = 0; i < n; ++i) {
        const Point s{samples.x[i], samples.y[i]};
        const float d2 = squared_distance(s, pole.center);
        // Distance to the pole's rim: squared distance 25 and radius 3 give 5 - 3 = 2.
        const float d = d2 < pole.radius * pole.radius ? 0.0f : std::sqrt(d2) - pole.radius;
        to_poles[i] = std::min(to_poles[i], d);
      }
    }
    if (candidates.empty()) return std::unexpected("no ray found");

    std::size_t best = 0;
    float best_loss = 0.0f;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      distances_to_segment(samples, candidates[c], scratch);
      for (std::size_t i = 0; i < n; ++i) {
        const float d = std::min(to_piers[i], scratch[i]);
        // A pier counts for a sample only when closer than `reach` and no farther than the nearest
        // pole. With reach 10, d = 6 against a pole at 8 scores 36, but d = 12 against a pole at
        // 20 scores 400, as if the pier were not there.
        const float v = d < reach && d <= to_poles[i] ? d : to_poles[i];
        values[i] = v * v;
      }
      // Summed in sample order, so that the choice does not depend on the vector width.
      float loss = 0.0f;
      for (std::size_t i = 0; i < n; ++i) loss += values[i];
      // A NaN in the first loss would compare false with every later one and leave candidate 0
      // chosen.
      if (std::isnan(loss)) fatal_error("pier loss is NaN");
      // Strictly less, so the earliest candidate wins a tie; with no samples every loss is 0 and
      // candidate 0 is taken each round.
      if (c == 0 || loss < best_loss) {
        best = c;
        best_loss = loss;
      }
    }
    // The candidate stays in the list, so a later round may choose it again.
    piers.push_back(candidates[best]);
  }
  return piers;
}

}  // namespace tivver::geometry::detail
