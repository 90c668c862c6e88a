#pragma once
// SVG transform lists (matrix, translate, scale, rotate, skewX, skewY), composed so that the
// rightmost transform applies first, as SVG defines.

#include <expected>
#include <string>
#include <string_view>

#include "exchange/affine2d.hpp"

namespace brennholt::exchange {

// An empty list is the identity; a malformed one gives the reason.
std::expected<Affine2D, std::string> parse_svg_transform(std::string_view text);

}  // namespace brennholt::exchange
