#pragma once
// Evenly spaced single-precision values.

#include <cstddef>
#include <vector>

namespace tivver::geometry {

// n values a, a + step, ..., a + step * (n - 1) with step = (b - a) / (n - 1) in single
// precision; the last value may differ from b by rounding. Callers ask for at least 2.
std::vector<float> linspace(float a, float b, std::size_t n);

}  // namespace tivver::geometry
