#pragma once
// Approximate comparison of single-precision numbers. Boundary decisions (a point on an
// edge's level, a box touching another) use it so that they do not flip on rounding noise.

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace tivver::geometry {

// Absolute tolerance whatever the magnitudes: the single-precision machine epsilon, 2^-23.
inline constexpr float kApproxAbsoluteTolerance = 1.1920929e-7f;
// Values fewer than this many representable floats apart count as equal.
inline constexpr int kApproxMaxUlpDistance = 5;

// Equal when equal in value, within the absolute tolerance, or at most 4 floats apart. The
// last test works on bit patterns, so a NaN is equal only to the few patterns beside its own.
// Inline: the point-in-polygon test calls it for every edge.
inline bool approx_eq(float a, float b) {
  if (a == b) return true;
  if (std::fabs(a - b) <= kApproxAbsoluteTolerance) return true;
  // Ordered keys grow with the value, so the difference of two keys counts the representable
  // floats between them, across zero too.
  const auto ordered_key = [](float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000u) == 0 ? bits ^ 0x80000000u : ~bits;
  };
  const auto difference = static_cast<std::int32_t>(ordered_key(a) - ordered_key(b));
  if (difference == std::numeric_limits<std::int32_t>::min()) return false;
  const std::int32_t ulps = difference < 0 ? -difference : difference;
  return ulps < kApproxMaxUlpDistance;
}

// equivalent when approx_eq; otherwise less or greater; unordered when a NaN is involved.
inline std::partial_ordering approx_cmp(float a, float b) {
  if (approx_eq(a, b)) return std::partial_ordering::equivalent;
  if (a < b) return std::partial_ordering::less;
  if (a > b) return std::partial_ordering::greater;
  return std::partial_ordering::unordered;
}

// a approximately less or equal b: less or equivalent, never unordered.
inline bool approx_le(float a, float b) {
  return approx_cmp(a, b) <= 0;
}

}  // namespace tivver::geometry
