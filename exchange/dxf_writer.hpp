#pragma once
// The DXF file of an export: the drawings scaled to the output unit, the header's version,
// units and extents, every entity checked and mapped into the XY plane, R13's polyline form
// and table order, and a re-read through the import's reader that refuses a file which would
// lose an entity.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/affine2d.hpp"
#include "exchange/drawing_bounds.hpp"
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

// Entities in millimetres, y up, with the bounds of their analysis points.
struct ExportDrawing {
  std::vector<DxfEntityRecord> entities;
  DrawingBounds bounds;
};

struct PlacedDrawing {
  const ExportDrawing* drawing = nullptr;
  Affine2D transform;
};

// `version`: "R13", "R2000" or "R2018"; `units`: "mm" or "in" (both exact).
std::expected<std::string, std::string> write_dxf_document(std::span<const PlacedDrawing> drawings,
                                                           std::string_view version, std::string_view units);

// R13: the TABLES section's tables in the order VPORT, LTYPE, LAYER, STYLE, VIEW, UCS, APPID,
// DIMSTYLE, BLOCK_RECORD, then any other.
std::expected<std::string, std::string> patch_dxf_tables(std::string_view dxf);

}  // namespace brennholt::exchange
