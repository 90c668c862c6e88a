#pragma once
// An item of a strip-packing instance: its outline as supplied, and the modified outline
// (centred, grown, simplified, with its fail-fast surrogate) that collision detection uses.
// Items are made once by the importer and then only read; copies of an instance share their
// shapes.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/transformation.hpp"

namespace tivver::layout {

// An item's shape as the instance gives it, with what turns it into the internal shape.
struct InputShape {
  geometry::SimplePolygon shape;            // in the document's coordinates
  geometry::DTransformation pre_transform;  // into the internal shape's coordinates
  geometry::ShapeModifyMode mode = geometry::ShapeModifyMode::inflate;
  geometry::ShapeModifyConfig modify_config;
};

struct AllowedOrientations {
  enum class Kind : std::uint8_t { fixed, continuous, discrete };
  Kind kind = Kind::fixed;   // fixed: angle 0 only
  std::vector<float> angles;  // discrete: radians, in the order of the instance document
};

struct Item {
  std::uint64_t id = 0;  // its position in the instance
  std::shared_ptr<const InputShape> shape_orig;
  std::shared_ptr<const geometry::SimplePolygon> shape_cd;  // carries the surrogate
  AllowedOrientations allowed_orientations;
  std::optional<std::uint8_t> min_quality;  // 0 to 9
  SPSurrogateConfig surrogate_config;       // the settings shape_cd's surrogate was made with

  // The area that counts for density: the outline as supplied.
  float area() const { return shape_orig->shape.area(); }
};

}  // namespace tivver::layout
