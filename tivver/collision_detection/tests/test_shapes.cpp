/*
 * Builds the polygons, hazards and engines that collision tests start from. Shapes are passed by
 * value and moved along until they end in shared const ownership inside a hazard. Invalid input
 * prints the reason to stderr and aborts, so callers receive plain values without checking for
 * errors.
 */
#include "test_shapes.hpp"

#include <cstdlib>
#include <iostream>

#include "tivver/geometry/fail_fast/generate_surrogate.hpp"

namespace tivver::collision_detection::testing {

geometry::SimplePolygon polygon(std::vector<geometry::Point> points) {
  auto built = geometry::SimplePolygon::try_new(std::move(points));
  if (!built) {
    std::cerr << "bad test polygon: " << built.error() << '\n';
    std::abort();
  }
  return std::move(*built);
}

geometry::SimplePolygon rectangle(float x_min, float y_min, float x_max, float y_max) {
  // Corners run counter-clockwise with y up, starting at the lower left.
  return polygon({{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}});
}

geometry::SimplePolygon with_surrogate(geometry::SimplePolygon shape) {
  // The surrogate is computed from the untransformed shape and then stored in that same shape.
  auto surrogate = geometry::generate_surrogate(shape, kDefaultSPSurrogateConfig);
  if (!surrogate) {
    std::cerr << "no surrogate: " << surrogate.error() << '\n';
    std::abort();
  }
  shape.set_surrogate(std::move(*surrogate));
  return shape;
}

std::shared_ptr<const geometry::SimplePolygon> shared(geometry::SimplePolygon shape) {
  return std::make_shared<const geometry::SimplePolygon>(std::move(shape));
}

// The outline is copied into its hazard because its box is still needed for the engine's square,
// while the holes are moved. Hole i keeps its position in the vector as its index.
CDE engine(const geometry::SimplePolygon& outline, std::vector<geometry::SimplePolygon> holes,
           CDEConfig config) {
  std::vector<Hazard> hazards{{HazardEntity::exterior(), shared(outline), false}};
  for (std::size_t i = 0; i < holes.size(); ++i) {
    hazards.push_back({HazardEntity::hole(i), shared(std::move(holes[i])), false});
  }
  return CDE::create(geometry::square_around(outline.bbox()), std::move(hazards), config);
}

// Leaves the given shape untouched: the hazard owns a transformed clone, and its entity records
// the same dt.
Hazard item_hazard(const geometry::SimplePolygon& shape, std::uint64_t item_id,
                   const geometry::DTransformation& dt, PlacedItemKey key) {
  return {HazardEntity::placed_item(item_id, dt, key),
          shared(geometry::transform_clone(shape, geometry::transformation_from_dt(dt))), true};
}

}  // namespace tivver::collision_detection::testing
