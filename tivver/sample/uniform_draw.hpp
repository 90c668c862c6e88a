#pragma once
// Uniform draws from the engine's generator: an integer below n and a float in [lo, hi).
// Each takes exactly the generator outputs it needs, so a seed repeats the same stream of
// placements.

#include <cmath>
#include <cstdint>

#include "tivver/util/fatal_error.hpp"
#include "tivver/util/rng.hpp"

namespace tivver::sample {

// Unbiased: a product of the 64-bit output and n whose low half lands in the biased zone is
// drawn again (Lemire's method), which happens with probability below n / 2^64.
inline std::uint64_t uniform_below(Xoshiro256PlusPlus& generator, std::uint64_t n) {
  __extension__ using Wide = unsigned __int128;
  if (n == 0) fatal_error("uniform draw from an empty range");
  Wide product = static_cast<Wide>(generator.next()) * n;
  auto low = static_cast<std::uint64_t>(product);
  if (low < n) {
    const std::uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      product = static_cast<Wide>(generator.next()) * n;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

// 24 random bits (all a float's significand holds) scaled onto the range; a value that rounds
// up to hi is taken as the float just below it. The range must be finite and not empty.
inline float uniform_float(Xoshiro256PlusPlus& generator, float lo, float hi) {
  if (!(lo < hi) || !std::isfinite(hi - lo)) {
    fatal_error("uniform draw from an empty or unbounded range");
  }
  const float unit = static_cast<float>(generator.next() >> 40) * 0x1p-24f;
  const float value = lo + unit * (hi - lo);
  return value < hi ? value : std::nextafter(hi, lo);
}

}  // namespace tivver::sample
