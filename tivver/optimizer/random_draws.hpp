#pragma once
// The optimiser's draws beyond the uniform ones of the placement search: a standard normal
// sample and a uniform shuffle. Each takes its bits from the caller's generator only, so a
// seed repeats the same choices.

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include "tivver/sample/uniform_draw.hpp"
#include "tivver/util/rng.hpp"

namespace tivver::optimizer {

// Marsaglia's polar method in double precision; the second value of each pair is dropped so
// that a draw never depends on an earlier one.
inline double standard_normal(Xoshiro256PlusPlus& generator) {
  while (true) {
    const double u = static_cast<double>(generator.next() >> 11) * 0x1p-52 - 1.0;
    const double v = static_cast<double>(generator.next() >> 11) * 0x1p-52 - 1.0;
    const double s = u * u + v * v;
    if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * std::log(s) / s);
  }
}

// Fisher-Yates from the back.
template <class T>
void uniform_shuffle(std::span<T> values, Xoshiro256PlusPlus& generator) {
  for (std::size_t i = values.size(); i > 1; --i) {
    const std::size_t j = sample::uniform_below(generator, i);
    std::swap(values[i - 1], values[j]);
  }
}

}  // namespace tivver::optimizer
