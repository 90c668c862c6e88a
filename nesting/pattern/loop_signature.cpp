/*
 * Gives a part a text that equal shapes share. A signature already on the part is handed back as
 * it is; otherwise the loops are checked, cleaned of repeated points and written as edge tokens in
 * both walking directions, and the smaller of the two texts stands for the loop. The loop texts
 * then go into one hashed text. When no loop keeps two points, the raster's size, pixel count and
 * mask hash take over. The point work draws on the caller's budget, and running out ends the call
 * with an error.
 */
#include "nesting/pattern/loop_signature.hpp"

#include <algorithm>
#include <cmath>

#include "nesting/pattern/detail/text_join.hpp"

namespace brennholt::pattern {
namespace {

using detail::join_text;

constexpr double kMaxCoordinate = 1e12;
constexpr double kClosingRepeat = 1e-7;
constexpr double kNoTurn = 1e-12;
constexpr double kPi = 3.141592653589793;

double distance(PlanarVector a, PlanarVector b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A NaN or infinite coordinate, or one beyond 1e12 either way, makes the loop invalid, so the
// differences and lengths taken later stay finite. A loop without points passes here and is left
// out after cleaning.
bool loop_is_valid(const models::pattern_family::Loop& loop) {
  if (loop.points.size() > kMaxLoopPoints) return false;
  return std::all_of(loop.points.begin(), loop.points.end(), [](const models::StrictPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate;
  });
}

}  // namespace

std::string raster_identity(const models::pattern_family::Part& part) {
  // Two bytes per figure, low byte first: a count of 70000 is hashed as 0x70, 0x11, while the text
  // in front of the hash still shows 70000.
  const std::uint8_t sizes[] = {static_cast<std::uint8_t>(part.w),     static_cast<std::uint8_t>(part.w >> 8),
                                static_cast<std::uint8_t>(part.h),     static_cast<std::uint8_t>(part.h >> 8),
                                static_cast<std::uint8_t>(part.count), static_cast<std::uint8_t>(part.count >> 8)};
  const std::uint32_t hash = fnv1a_bytes(fnv1a_bytes(2166136261u, sizes), part.mask);
  return join_text({std::to_string(part.w), "x", std::to_string(part.h), ":", std::to_string(part.count), ":", hex8(hash)});
}

std::expected<std::vector<PlanarVector>, std::string> clean_loop_points(std::span<const models::StrictPoint> points,
                                                                        double upm, FamilyBudget& budget) {
  // The tolerance follows the scale, 1e-6 at upm 1 and 1e-4 at upm 100; below upm 0.01 the floor
  // of 1e-8 takes over.
  const double tolerance = std::max(upm * 1e-6, 1e-8);
  std::size_t count = points.size();
  const auto at = [&](std::size_t i) { return PlanarVector{points[i].x, points[i].y}; };
  if (count >= 2 && distance(at(0), at(count - 1)) < kClosingRepeat) --count;
  std::vector<PlanarVector> kept;
  for (std::size_t i = 0; i < count; ++i) {
    if (auto status = charge_family_budget(budget, 1); !status) return std::unexpected(status.error());
    // Measured from the last point kept, not the last one read, so a run of tiny steps still
    // yields a point once together they pass the tolerance.
    if (kept.empty() || distance(at(i), kept.back()) > tolerance) kept.push_back(at(i));
  }
  // The scan compares neighbours only, so the seam between last and first point is checked here.
  // The size test leaves at least two points.
  if (kept.size() > 2 && distance(kept.back(), kept.front()) < tolerance) kept.pop_back();
  return kept;
}

std::expected<std::string, std::string> polygon_loop_signature(std::span<const PlanarVector> points, double upm,
                                                               FamilyBudget& budget) {
  const std::size_t n = points.size();
  std::vector<PlanarVector> edges(n);
  std::vector<double> lengths(n);
  // Dividing by upm comes before the length steps: at upm 10 an edge of 100 units becomes 10, and
  // 10 / 0.2 gives 50 steps.
  for (std::size_t k = 0; k < n; ++k) {
    const PlanarVector& a = points[k];
    const PlanarVector& b = points[(k + 1) % n];
    edges[k] = {(b.x - a.x) / upm, (b.y - a.y) / upm};
    lengths[k] = euclidean_length(edges[k]);
  }
  std::vector<std::string> tokens(n);
  // A second pass, because the turn at the end of edge k needs edge k + 1; the index wraps, so the
  // last edge turns into the first. A right-angle corner gives 90 or -90, depending on the walking
  // direction.
  for (std::size_t k = 0; k < n; ++k) {
    const PlanarVector& e = edges[k];
    const PlanarVector& f = edges[(k + 1) % n];
    // A cross product of zero counts as positive zero, so that an edge turning straight back
    // turns by 180 degrees whichever way it points.
    const double turn = lengths[k] > kNoTurn && lengths[(k + 1) % n] > kNoTurn
                            ? std::atan2(e.x * f.y - e.y * f.x + 0.0, e.x * f.x + e.y * f.y) * 180 / kPi
                            : 0.0;
    tokens[k] = join_text({quantum_text(lengths[k] / 0.2), ",", quantum_text(turn)});
  }
  auto rotated = min_rotation_text(tokens, budget);
  if (!rotated) return rotated;
  *rotated += ';';
  return rotated;
}

std::expected<FamilySignature, std::string> part_family_signature(const models::pattern_family::Part& part,
                                                                  double upm, FamilyBudget& budget) {
  // A given signature wins before the loops are looked at, so even an invalid loop raises no error
  // then. An absent or empty one falls through to the loops.
  if (part.signature && !part.signature->empty()) return FamilySignature{*part.signature, kVectorMode};
  std::vector<std::string> tokens;
  for (const models::pattern_family::Loop& loop : part.loops) {
    if (!loop_is_valid(loop)) return fail(kInvalidFamilyLoop);
    auto points = clean_loop_points(loop.points, upm, budget);
    if (!points) return std::unexpected(points.error());
    if (points->size() < 2) continue;
    auto forward = polygon_loop_signature(*points, upm, budget);
    if (!forward) return std::unexpected(forward.error());
    // Walking the other way flips the sign of the turns and reverses the order of the edges.
    // Taking the smaller text makes the direction irrelevant, while a mirrored loop flips the
    // signs without reversing the order and so stays distinct unless the shape is symmetric.
    std::reverse(points->begin(), points->end());
    auto backward = polygon_loop_signature(*points, upm, budget);
    if (!backward) return std::unexpected(backward.error());
    // The tag is part of the token, so equal outlines with different tags do not match.
    tokens.push_back(join_text({loop.tag, ":", *backward < *forward ? *backward : *forward}));
  }
  if (tokens.empty()) return FamilySignature{join_text({"R:", raster_identity(part)}), kRasterMode};
  const std::size_t count = tokens.size();
  return FamilySignature{hashed_token_text("V:", tokens, "|", count), kVectorMode};
}

}  // namespace brennholt::pattern
