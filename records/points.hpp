#pragma once
// The two point records, both read from {x, y} or from [x, y] and written as {"x", "y"}:
// the frame point skips other keys, the strict point refuses them.

#include <type_traits>
#include <vector>

#include "records/record_layout.hpp"

namespace brennholt::models {

// Millimetres. Used by the frame commands.
struct FramePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const FramePoint&, const FramePoint&) = default;
};
const RecordLayout& record_layout(std::type_identity<FramePoint>);

// Used by the pattern fit and refit records and the rectangle job's parts.
struct StrictPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const StrictPoint&, const StrictPoint&) = default;
};
const RecordLayout& record_layout(std::type_identity<StrictPoint>);

using Polyline = std::vector<FramePoint>;
using Polylines = std::vector<Polyline>;

}  // namespace brennholt::models
