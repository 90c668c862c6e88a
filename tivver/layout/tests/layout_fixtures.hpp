#pragma once
// Items, instances and strips for the layout and problem tests.

#include <vector>

#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/strip.hpp"

namespace tivver::layout::testing {

geometry::SimplePolygon rectangle(float x_min, float y_min, float x_max, float y_max);

// A square item of the given side, centred on the origin, with its surrogate.
Item square_item(std::uint64_t id, float side);

Strip strip(float height, float width, geometry::ShapeModifyConfig modify = {});

// Square items of sides 2, 3, 4, ... with the given demands, in a strip 10 high and 20 wide.
SPInstance instance(const std::vector<std::uint64_t>& demands);

}  // namespace tivver::layout::testing
