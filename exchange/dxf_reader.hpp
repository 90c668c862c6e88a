#pragma once
// Our ASCII DXF reader: the header's $ACADVER and $INSUNITS, the block definitions and the
// entities of model and paper space. It skips what the drawing's geometry does not depend on:
// tables, classes, objects, subclass markers, 102 groups and extended data. VERTEX records
// join their POLYLINE up to SEQEND and ATTRIB records their INSERT; an entity of another type
// is kept by name, never dropped.

#include <expected>
#include <string>
#include <string_view>

#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

// The drawing, or "DXF parser: " and the reason. `text` is UTF-8.
std::expected<DxfDrawing, std::string> read_dxf_drawing(std::string_view text);

}  // namespace brennholt::exchange
