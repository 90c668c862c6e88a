/*
 * Keeps time arithmetic inside its integer ranges: conversions from a double and sums of durations
 * clamp at the largest value, while an instant the steady clock cannot hold comes back empty.
 * saturating_sum relies on both inputs keeping their nanoseconds below one second.
 */
#include "tivver/util/duration.hpp"

#include <cmath>
#include <limits>

namespace tivver {

Duration duration_from_seconds(double seconds) {
  // The negated test also catches NaN, whose conversion to an integer would be undefined.
  if (!(seconds > 0.0)) return {};
  // 2^64 is exactly representable; anything at or above it cannot be held.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  if (seconds >= kTwoTo64) {
    return {std::numeric_limits<std::uint64_t>::max(), kNanosecondsPerSecond - 1};
  }
  auto whole = static_cast<std::uint64_t>(seconds);
  // Exact: both operands are doubles within a factor of two of each other or the fraction
  // is below one.
  double fraction = seconds - static_cast<double>(whole);
  auto nanos = static_cast<std::uint64_t>(std::llround(fraction * 1e9));
  // Rounding can reach a full second: 1.9999999996 leaves 999999999.6 ns, which rounds to 10^9 and
  // becomes 2 s and 0 ns.
  if (nanos >= kNanosecondsPerSecond) {
    if (whole == std::numeric_limits<std::uint64_t>::max()) {
      return {whole, kNanosecondsPerSecond - 1};
    }
    ++whole;
    nanos -= kNanosecondsPerSecond;
  }
  return {whole, static_cast<std::uint32_t>(nanos)};
}

Duration saturating_sum(Duration a, Duration b) {
  constexpr Duration kLargest{std::numeric_limits<std::uint64_t>::max(), kNanosecondsPerSecond - 1};
  std::uint32_t nanos = a.nanoseconds + b.nanoseconds;  // below 2 x 10^9: fits
  std::uint64_t carry = 0;
  if (nanos >= kNanosecondsPerSecond) {
    nanos -= kNanosecondsPerSecond;
    carry = 1;
  }
  // Compares with the room left before adding, since an unsigned sum would wrap silently; the
  // second test catches a carry onto a full seconds count.
  if (a.seconds > std::numeric_limits<std::uint64_t>::max() - b.seconds ||
      a.seconds + b.seconds > std::numeric_limits<std::uint64_t>::max() - carry) {
    return kLargest;
  }
  return {a.seconds + b.seconds + carry, nanos};
}

std::optional<std::chrono::steady_clock::time_point> instant_after(
    std::chrono::steady_clock::time_point start, Duration limit) {
  using Clock = std::chrono::steady_clock;
  using Nanos = std::chrono::nanoseconds;
  static_assert(std::is_same_v<Clock::duration, Nanos>, "the steady clock counts nanoseconds");
  const std::int64_t start_ns = start.time_since_epoch().count();
  const std::int64_t room = std::numeric_limits<std::int64_t>::max() - start_ns;
  // Bounding the whole seconds first keeps their product within `room`, so adding the nanoseconds
  // cannot wrap; the later test catches a fraction that goes past it.
  if (limit.seconds > static_cast<std::uint64_t>(room) / kNanosecondsPerSecond) return std::nullopt;
  const auto total =
      limit.seconds * std::uint64_t{kNanosecondsPerSecond} + std::uint64_t{limit.nanoseconds};
  if (total > static_cast<std::uint64_t>(room)) return std::nullopt;
  return start + Nanos{static_cast<std::int64_t>(total)};
}

}  // namespace tivver
