#pragma once
// The geometry layer of the DXF export: SVG path data as subpaths of straight, cubic and
// elliptical-arc segments in user units, and one subpath under its element's transformation
// as DXF entities. Straight outlines become one LWPOLYLINE, curved ones one cubic SPLINE, and
// outlines with arcs one entity per segment, so that arcs stay true ARC, CIRCLE or ELLIPSE.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/affine2d.hpp"
#include "exchange/curve_segments.hpp"
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

inline constexpr std::size_t kMaxPathCommands = 250'000;

struct SvgSubpath {
  std::vector<CurveSegment> segments;
  bool closed = false;
};

std::expected<std::vector<SvgSubpath>, std::string> parse_svg_path_data(std::string_view data);

// Appends the entities of one subpath, mapped through `transform`, on `layer`.
std::expected<void, std::string> convert_svg_subpath(std::vector<DxfEntityRecord>& out, const SvgSubpath& subpath,
                                                     const Affine2D& transform, const std::string& layer);

}  // namespace brennholt::exchange
