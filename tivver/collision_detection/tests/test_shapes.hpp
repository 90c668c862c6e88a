#pragma once
// Small shapes and engines for the collision tests.

#include <memory>
#include <vector>

#include "tivver/collision_detection/cde.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::collision_detection::testing {

// A polygon that must be valid; a bad one fails the test program at once.
geometry::SimplePolygon polygon(std::vector<geometry::Point> points);
geometry::SimplePolygon rectangle(float x_min, float y_min, float x_max, float y_max);
// The polygon with the default surrogate (poles only).
geometry::SimplePolygon with_surrogate(geometry::SimplePolygon shape);
std::shared_ptr<const geometry::SimplePolygon> shared(geometry::SimplePolygon shape);

// An engine over the outline's square with the exterior and one hole per shape.
CDE engine(const geometry::SimplePolygon& outline, std::vector<geometry::SimplePolygon> holes = {},
           CDEConfig config = kDefaultCDEConfig);

// The hazard of a placed item: the shape moved by dt.
Hazard item_hazard(const geometry::SimplePolygon& shape, std::uint64_t item_id,
                   const geometry::DTransformation& dt, PlacedItemKey key = {});

}  // namespace tivver::collision_detection::testing
