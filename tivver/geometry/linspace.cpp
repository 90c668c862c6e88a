/*
 * Computes each value from its index, not by repeated addition, so rounding errors do not build
 * up.
 */
#include "tivver/geometry/linspace.hpp"

namespace tivver::geometry {

std::vector<float> linspace(float a, float b, std::size_t n) {
  std::vector<float> values;
  values.reserve(n);
  const float step = (b - a) / static_cast<float>(n - 1);
  for (std::size_t i = 0; i < n; ++i) values.push_back(a + step * static_cast<float>(i));
  return values;
}

}  // namespace tivver::geometry
