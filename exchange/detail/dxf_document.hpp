#pragma once
// The ASCII DXF text of one drawing in R13, R2000 or R2018: header, classes, the symbol
// tables, the model and paper space blocks, the entities and (R2000 and later) the objects
// with the root dictionary and the layouts. Every object has a handle and its owner, and
// every record its subclass markers; lines end in CR LF.

#include <optional>
#include <string>
#include <vector>

#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange::detail {

enum class DxfRelease { r13, r2000, r2018 };

struct DxfDocument {
  DxfRelease release = DxfRelease::r2000;
  std::optional<int> insunits;     // $INSUNITS, not written when absent
  std::optional<int> measurement;  // $MEASUREMENT
  DxfPoint extmin, extmax;         // also $LIMMIN and $LIMMAX
  // LINE, CIRCLE, ARC, ELLIPSE, LWPOLYLINE (not in R13), POLYLINE, SPLINE; the layer, colour
  // index and true colour of each are written, true colour only from R2018.
  std::vector<DxfEntityRecord> entities;
};

std::string write_dxf_text(const DxfDocument& document);

}  // namespace brennholt::exchange::detail
