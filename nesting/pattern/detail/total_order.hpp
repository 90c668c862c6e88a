#pragma once
// Doubles compared in the IEEE total order (−NaN < −∞ < … < −0 < +0 < … < +∞ < +NaN), so
// that a NaN has a fixed place in a sort and never breaks it.

#include <bit>
#include <cstdint>

namespace brennholt::pattern::detail {

// A signed integer that orders like the double in the total order.
inline std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

// True when `a` comes before `b` in a highest-first ordering.
inline bool total_greater(double a, double b) { return total_order_key(a) > total_order_key(b); }

}  // namespace brennholt::pattern::detail
