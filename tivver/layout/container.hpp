#pragma once
// A region into which items are packed, with its prepared base collision engine holding only
// the container's own hazards (its outside, holes and quality zones).

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tivver/collision_detection/cde.hpp"
#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::layout {

inline constexpr std::size_t kQualityLevels = 10;

// Quality 0 marks holes.
struct QualityZone {
  std::uint64_t quality = 0;
  std::vector<std::shared_ptr<const geometry::SimplePolygon>> shapes;
};

// The outline as supplied, with the settings that derive the collision outline from it.
struct ContainerOutline {
  geometry::SimplePolygon shape;
  geometry::ShapeModifyConfig modify_config;
};

struct Container {
  std::uint64_t id = 0;  // equal ids are interchangeable for layout snapshots
  std::shared_ptr<const ContainerOutline> outer_orig;
  std::shared_ptr<const geometry::SimplePolygon> outer_cd;  // the Exterior hazard's shape
  std::array<std::optional<QualityZone>, kQualityLevels> quality_zones;  // slot q: quality q
  std::shared_ptr<const collision_detection::CDE> base_cde;

  float area() const { return outer_orig->shape.area(); }
  // The area minus the holes (the quality-0 zone).
  float usable_area() const;
};

// Derives the collision outline (the outline shrunk by `modify`) and the base engine over its
// square box: the exterior first, then every zone's shapes in quality order. Errors are the
// outline modification's.
std::expected<Container, std::string> make_container(
    std::uint64_t id, geometry::SimplePolygon outline, const geometry::ShapeModifyConfig& modify,
    std::array<std::optional<QualityZone>, kQualityLevels> quality_zones,
    const CDEConfig& cde_config);

}  // namespace tivver::layout
