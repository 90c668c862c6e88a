/*
 * Divides the value by 1000 until its magnitude drops below 1000 or the suffixes run out, then
 * prints three decimals with the suffix for the number of divisions.
 */
#include "tivver/optimizer/human_number.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace tivver::optimizer {

std::string human_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  static constexpr std::array<std::string_view, 8> kSuffixes = {" K", " M", " B", " T",
                                                                " P", " E", " Z", " Y"};
  double scaled = value;
  std::size_t powers = 0;
  while (std::fabs(scaled) >= 1000.0 && powers < kSuffixes.size()) {
    scaled /= 1000.0;
    ++powers;
  }
  // Rounding to three decimals may reach 1000: move up one suffix instead of "1000.000 K".
  if (std::fabs(scaled) >= 999.9995 && powers > 0 && powers < kSuffixes.size()) {
    // 999999.9 arrives here as 999.9999 after one division and prints as "1.000 M"; 999.9996,
    // never divided, prints as "1000.000".
    scaled /= 1000.0;
    ++powers;
  }
  if (powers == 0) return fmt::format("{:.3f}", scaled);
  return fmt::format("{:.3f}{}", scaled, kSuffixes[powers - 1]);
}

}  // namespace tivver::optimizer
