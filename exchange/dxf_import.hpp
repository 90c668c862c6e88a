#pragma once
// `dxf_import`: one ASCII DXF drawing, sent as base64, becomes an SVG preview of its contours
// drawn with their own lines, arcs, ellipses and splines, with the drawing's audit (units,
// bounds, version, counts, warnings).

#include <cstddef>
#include <expected>
#include <string>

#include "exchange/native_curve.hpp"
#include "records/run_and_file_records.hpp"

namespace brennholt::exchange {

inline constexpr std::size_t kMaxImportBase64 = 24 * 1024 * 1024;
// Imports that run at once; further calls wait. Each may hold a few hundred megabytes.
inline constexpr std::ptrdiff_t kMaxConcurrentImports = 2;

std::expected<models::DxfImportResult, std::string> dxf_to_svg_preview(const models::ImportRequest& request);

// The `d` attribute of one contour: its native entities along its path from its first analysis
// point.
std::expected<std::string, std::string> write_svg_path_data(const DxfContour& contour);

}  // namespace brennholt::exchange
