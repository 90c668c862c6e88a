/*
 * Finds, for each shape, an earlier shape that it repeats under a rotation and a shift.
 * match_copy_identity validates the whole request first, then walks the shapes in order and lets
 * Matcher compare each with the bases found so far; a shape that matches none becomes a base
 * itself. Matcher holds the cached centroids and one work counter for the entire call, so the
 * limit bounds the sum of all comparisons. A stop request or an exhausted limit ends the call with
 * an error and no partial answer.
 */
#include "nesting/raster/copy_identity.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brennholt::raster {
namespace {

using models::PointPair;
using models::copy_identity::CopyTransform;
using models::copy_identity::Request;
using models::copy_identity::Shape;

using Answer = std::expected<std::vector<CopyTransform>, std::string>;

std::string text(std::string_view value) { return std::string(value); }

// A shape relative to its centroid, which lets the rotation be found before the translation.
struct Centred {
  PointPair centroid;
  std::vector<PointPair> offsets;  // each point minus the centroid
  std::vector<double> radii;       // the offsets' lengths
};

// Divides by the point count, so the shape must not be empty; match rejects shapes of fewer than
// two points before this is reached.
Centred centre(const Shape& shape) {
  Centred centred;
  const double n = static_cast<double>(shape.points.size());
  double sx = 0, sy = 0;
  for (const PointPair& p : shape.points) {
    sx += p.x;
    sy += p.y;
  }
  centred.centroid = {sx / n, sy / n};
  centred.offsets.reserve(shape.points.size());
  centred.radii.reserve(shape.points.size());
  for (const PointPair& p : shape.points) {
    centred.offsets.push_back({p.x - centred.centroid.x, p.y - centred.centroid.y});
    centred.radii.push_back(std::hypot(centred.offsets.back().x, centred.offsets.back().y));
  }
  return centred;
}

struct Matcher {
  const Request& request;
  const CancelFlag& stop;
  std::vector<std::optional<Centred>> centred;  // by shape, filled when first needed
  std::uint64_t work = 0;

  // The vector is sized once for all shapes and never grows, so a reference to one slot stays
  // valid while another is filled.
  const Centred& centred_of(std::size_t index) {
    auto& slot = centred[index];
    if (!slot) slot = centre(*request.shapes[index]);
    return *slot;
  }

  // The alignment of `base` onto `shape` at cyclic shift k, when every point lands within
  // the tolerance; nothing when the shift fails.
  std::expected<std::optional<CopyTransform>, std::string> try_shift(std::size_t base_index, std::size_t shape_index,
                                                                     std::size_t k) {
    const std::size_t n = request.shapes[shape_index]->points.size();
    if (work + n > kCopyWorkLimit || stop_requested(stop)) return std::unexpected(text(kCopyStoppedOrWorkLimit));
    const Centred& base = centred_of(base_index);
    const Centred& shape = centred_of(shape_index);
    // A rotation keeps the distance of point 0 from the centroid: a shift that moves it by the
    // tolerance or more fails at its first point, whatever the rotation.
    const double r0 = base.radii[0], rk = shape.radii[k];
    // The small extra term leaves room for rounding in the radii and grows with them; at radii of
    // 100 it is about 2e-7.
    if (std::fabs(r0 - rk) >= kCopyTolerance + 1e-9 * (1 + r0 + rk)) {
      work += n;
      return std::nullopt;
    }
    // Sums of dot and cross products over the paired offsets; their atan2 is the rotation with the
    // least squared error. For a single pair p = (1, 0) and q = (0, 1) the sums are 0 and 1, which
    // gives a quarter turn.
    double sum_x = 0, sum_y = 0;
    for (std::size_t m = 0; m < n; ++m) {
      const PointPair& p = base.offsets[m];
      const PointPair& q = shape.offsets[(m + k) % n];
      sum_x += p.x * q.x + p.y * q.y;
      sum_y += p.x * q.y - p.y * q.x;
    }
    CopyTransform transform;
    transform.base = base_index;
    transform.angle = std::atan2(sum_y, sum_x);
    transform.c = std::cos(transform.angle);
    transform.s = std::sin(transform.angle);
    const PointPair& K = base.centroid;
    const PointPair& L = shape.centroid;
    // The translation carries the rotated base centroid onto the shape's centroid.
    transform.tx = L.x - (transform.c * K.x - transform.s * K.y);
    transform.ty = L.y - (transform.s * K.x + transform.c * K.y);
    work += n;

    const auto& base_points = request.shapes[base_index]->points;
    const auto& shape_points = request.shapes[shape_index]->points;
    double largest = 0;
    for (std::size_t m = 0; m < n; ++m) {
      if (stop_requested(stop)) return std::unexpected(text(kCopyIdentityStopped));
      const PointPair& p = base_points[m];
      const PointPair& q = shape_points[(m + k) % n];
      const double x = transform.c * p.x - transform.s * p.y + transform.tx;
      const double y = transform.s * p.x + transform.c * p.y + transform.ty;
      largest = std::max(largest, std::hypot(x - q.x, y - q.y));
      // The best fit can still be a poor one, so every point is measured, and the first that
      // reaches the tolerance rejects the shift.
      if (largest >= kCopyTolerance) return std::nullopt;
    }
    transform.error = largest;
    return transform;
  }

  // The first base and shift that carry a base onto shape `index`, or nothing.
  std::expected<std::optional<CopyTransform>, std::string> match(std::size_t index,
                                                                 const std::vector<std::size_t>& bases) {
    const Shape& shape = *request.shapes[index];
    for (const std::size_t b : bases) {
      // Each base costs one unit even if it is skipped below, so a long list of unlike shapes also
      // counts towards the limit.
      ++work;
      if (work > kCopyWorkLimit || stop_requested(stop)) return std::unexpected(text(kCopyStoppedOrWorkLimit));
      const Shape& base = *request.shapes[b];
      const std::size_t n = shape.points.size();
      if (base.points.size() != n || n < 2 || base.roles != shape.roles) continue;
      // Only closed point sequences may start at another point. Above kMaxCyclicCopyPoints just
      // shift 0 is tried, because n shifts of n points cost n * n work: 4,000,000 units at 2000
      // points.
      const std::size_t shifts = n <= kMaxCyclicCopyPoints && base.cyclic && shape.cyclic ? n : 1;
      for (std::size_t k = 0; k < shifts; ++k) {
        auto found = try_shift(b, index, k);
        // Both an error and a match end the search; only a failed shift goes on to the next.
        if (!found || *found) return found;
      }
    }
    return std::nullopt;
  }
};

// A NaN fails this comparison, and infinities exceed the bound, so both are rejected.
bool valid_coordinate(double value) { return std::fabs(value) <= kMaxCopyCoordinate; }

}  // namespace

Answer match_copy_identity(const Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(text(kCopyIdentityStopped));
  if (request.shapes.size() > kMaxCopyShapes) return std::unexpected(text(kCopyIdentityPartLimit));
  std::size_t total = 0;
  for (const auto& shape : request.shapes) {
    if (!shape) continue;
    // Points are limited over all shapes together, the roles text for each shape alone.
    total += shape->points.size();
    if (total > kMaxCopyPoints || shape->roles.size() > kMaxCopyRolesBytes)
      return std::unexpected(text(kInvalidCopyGeometry));
    for (const PointPair& p : shape->points)
      if (!valid_coordinate(p.x) || !valid_coordinate(p.y)) return std::unexpected(text(kInvalidCopyGeometry));
  }

  Matcher matcher{request, stop, std::vector<std::optional<Centred>>(request.shapes.size())};
  std::vector<std::size_t> bases;
  std::vector<CopyTransform> answer;
  answer.reserve(request.shapes.size());
  for (std::size_t i = 0; i < request.shapes.size(); ++i) {
    if (stop_requested(stop)) return std::unexpected(text(kCopyIdentityStopped));
    const CopyTransform own{i, 0, 1, 0, 0, 0, 0};
    // A null shape answers with itself but does not become a base, so match never dereferences it.
    if (!request.shapes[i]) {
      answer.push_back(own);
      continue;
    }
    auto found = matcher.match(i, bases);
    if (!found) return std::unexpected(found.error());
    if (*found) {
      answer.push_back(**found);
    } else {
      answer.push_back(own);
      // Only unmatched shapes become bases. Copies therefore refer directly to a base and never to
      // another copy, and their errors do not add up along a chain.
      bases.push_back(i);
    }
  }
  return answer;
}

}  // namespace brennholt::raster
