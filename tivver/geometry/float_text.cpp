#include "tivver/geometry/float_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tivver::geometry {

namespace {

// "-d.ddddddddde-45" fits easily.
constexpr std::size_t kScientificBuffer = 32;

std::string non_finite_text(float value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string float_text(float value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // The shortest round-trip digits come from the scientific form "-d.ddde+XX"; they are then
  // placed without exponent, padded with zeros (3e10 is "30000000000", not its exact value).
  std::array<char, kScientificBuffer> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);

  // The decimal point goes after digit number exponent + 1.
  const int point = exponent + 1;
  std::string plain = negative ? "-" : "";
  if (point <= 0) {
    plain += "0.";
    plain.append(static_cast<std::size_t>(-point), '0');
    plain += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    plain += digits;
    plain.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    plain += digits.substr(0, static_cast<std::size_t>(point));
    plain += '.';
    plain += digits.substr(static_cast<std::size_t>(point));
  }
  return plain;
}

std::string float_debug_text(float value) {
  std::string text = float_text(value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace tivver::geometry
