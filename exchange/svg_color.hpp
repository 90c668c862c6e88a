#pragma once
// SVG colour values: the colour keywords, "#rgb" and "#rrggbb", and rgb()/rgba() with numbers
// or percentages. Alpha is read and ignored. Anything else ("none", "currentColor", a paint
// server reference) is no colour.

#include <cstdint>
#include <optional>
#include <string_view>

namespace brennholt::exchange {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

std::optional<Rgb> parse_svg_color(std::string_view text);

}  // namespace brennholt::exchange
