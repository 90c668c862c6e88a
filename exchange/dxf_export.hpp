#pragma once
// `svg_to_dxf_export`: the workbench's production SVG as the bytes of a DXF file in R13, R2000
// or R2018, in millimetres or inches. The SVG's physical size and view box place it in
// millimetres with y up; the element walk makes the entities; each entity's curve is built
// once to check it and to fold its points into the drawing's bounds.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "exchange/affine2d.hpp"

namespace brennholt::exchange {

inline constexpr std::size_t kMaxExportSvgBytes = 32 * 1024 * 1024;

std::expected<std::string, std::string> svg_to_dxf_export(std::string_view content, std::string_view version,
                                                          std::string_view units);

// Millimetres of the root's `width` or `height` attribute text (absent: none).
std::expected<double, std::string> svg_physical_length(const char* text);

}  // namespace brennholt::exchange
