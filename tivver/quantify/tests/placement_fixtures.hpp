#pragma once
// Items, instances and problems for the placement tests of the optimiser's inner loop.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/layout/sp_problem.hpp"

namespace tivver::testing {

// A polygon that must be valid; a bad one aborts the test program.
geometry::SimplePolygon polygon(std::vector<geometry::Point> points);
geometry::SimplePolygon rectangle(float x_min, float y_min, float x_max, float y_max);

// The shape with the default fail-fast surrogate.
geometry::SimplePolygon with_surrogate(geometry::SimplePolygon shape);
// The shape with a surrogate of exactly these poles (all of them fail-fast).
geometry::SimplePolygon with_poles(geometry::SimplePolygon shape,
                                   std::vector<geometry::Circle> poles);

// An item of this internal shape (which must carry its surrogate).
layout::Item item(std::uint64_t id, geometry::SimplePolygon shape_cd,
                  layout::AllowedOrientations orientations = {});
// A w x h rectangle centred on the origin, with the default surrogate.
layout::Item box_item(std::uint64_t id, float width, float height,
                      layout::AllowedOrientations orientations = {});

layout::AllowedOrientations continuous();
layout::AllowedOrientations angles(std::initializer_list<float> radians);

// A strip of this height and width; `offset` shrinks its collision outline.
layout::Strip strip(float height, float width, float offset = 0.0f);

// The items with their demands, ids 0 to n - 1 in order.
layout::SPInstance instance(std::vector<layout::ItemDemand> items, layout::Strip strip);

}  // namespace tivver::testing
