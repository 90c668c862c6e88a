#pragma once
// The reading half of the DXF import: checks, load, units and block expansion, curves, joining
// of open curves that meet end to end (within the join gap of drawing programs' rounding), the
// degenerate and topology audits of the closed contours, their grouping into parts, and the
// warnings the page shows. Nothing is repaired, bridged or closed across a wider gap: each
// defect is one English text. Only what carries no geometry (an entity that is a single point)
// is dropped, and a warning says so.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/native_curve.hpp"

namespace brennholt::exchange {

// A part: indices into `DxfReading::contours`, the outer contour first, then its holes.
struct DxfPart {
  std::vector<std::size_t> members;
};

struct DxfReading {
  std::vector<DxfContour> contours;  // after joining, closed and open, in order
  std::string version;
  std::string units_label;
  bool units_confirmed = false;
  std::vector<DxfPart> parts;
  std::vector<std::size_t> open_contours;  // indices into `contours`
  std::vector<std::string> warnings;
};

std::expected<DxfReading, std::string> read_dxf_entities(std::string_view bytes, std::string_view units);

}  // namespace brennholt::exchange
