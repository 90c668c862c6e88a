#pragma once
// The preparation every item and the container pass through before nesting: pose with a
// pre-transformation, offset, simplify, close narrow concavities. The engine then works only
// with the modified shapes; the caller keeps the pre-transformation to map results back.

#include <expected>
#include <span>
#include <string>

#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

// The input is not changed; the result has no surrogate. Errors: "Offset resulted in an empty
// polygon" and the errors of rebuilding the offset outline. An offset that splits the shape
// keeps the first polygon and logs a warning. `stop` cuts the simplification, the closing of
// concavities and the offsets short; a stopped shape is unfinished, and the caller tells
// whether the stop fired. `strip_angles` (inflate only) are the rotations, in radians, an
// item may take in a strip of fixed height: under each, the result reaches across the strip
// no further than the posed shape grown by the offset with round corners, the room the item
// truly needs (the offset's sharp corners are cut back, and the simplification keeps within).
std::expected<SimplePolygon, std::string> modify_shape(const SimplePolygon& shape,
                                                       const ShapeModifyConfig& config,
                                                       const DTransformation& pre_transformation,
                                                       ShapeModifyMode mode,
                                                       const StopCheck& stop = {},
                                                       std::span<const float> strip_angles = {});

}  // namespace tivver::geometry
