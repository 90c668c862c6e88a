#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace tivver {

// A span of time as whole seconds and nanoseconds. Seconds are unsigned 64-bit so that any
// time limit the command line accepts (up to 2^64 - 1 seconds) is representable.
struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 1'000'000'000

  auto operator<=>(const Duration&) const = default;
};

inline constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000;

// Nearest-nanosecond duration of a number of seconds; negative and NaN give zero, values
// beyond the range saturate at the largest duration.
Duration duration_from_seconds(double seconds);

// a + b, saturating at the largest duration.
Duration saturating_sum(Duration a, Duration b);

// The instant `limit` after `start`, or nothing when that instant is past what the clock
// can represent (such a limit never ends).
std::optional<std::chrono::steady_clock::time_point> instant_after(
    std::chrono::steady_clock::time_point start, Duration limit);

}  // namespace tivver
