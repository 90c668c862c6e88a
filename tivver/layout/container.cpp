/*
 * Builds a container from its outline and quality zones, and works out the area left for items.
 * The shrunk outline and the zone shapes become the hazards of a base collision engine, which each
 * Layout copies before adding its items. Areas come from the outline as supplied, not from the
 * shrunk one.
 */
#include "tivver/layout/container.hpp"

#include <utility>

#include "tivver/geometry/modify_shape.hpp"

namespace tivver::layout {

float Container::usable_area() const {
  float holes = 0.0f;
  if (const auto& zone = quality_zones[0]) {
    for (const auto& shape : zone->shapes) holes += shape->area();
  }
  return area() - holes;
}

std::expected<Container, std::string> make_container(
    std::uint64_t id, geometry::SimplePolygon outline, const geometry::ShapeModifyConfig& modify,
    std::array<std::optional<QualityZone>, kQualityLevels> quality_zones,
    const CDEConfig& cde_config) {
  // Must run before the outline is moved into outer_orig below. A failure here returns before a
  // container is made.
  auto outer_cd = geometry::modify_shape(outline, modify, geometry::DTransformation{},
                                         geometry::ShapeModifyMode::deflate);
  if (!outer_cd) return std::unexpected(std::move(outer_cd.error()));

  Container container;
  container.id = id;
  container.outer_orig =
      std::make_shared<const ContainerOutline>(ContainerOutline{std::move(outline), modify});
  container.outer_cd = std::make_shared<const geometry::SimplePolygon>(std::move(*outer_cd));
  container.quality_zones = std::move(quality_zones);

  using collision_detection::Hazard;
  using collision_detection::HazardEntity;
  std::vector<Hazard> hazards;
  hazards.push_back({HazardEntity::exterior(), container.outer_cd, false});
  for (const auto& zone : container.quality_zones) {
    if (!zone) continue;
    for (std::size_t i = 0; i < zone->shapes.size(); ++i) {
      // The index counts within one zone, so a hazard is identified by its quality and index
      // together.
      const HazardEntity entity = zone->quality == 0 ? HazardEntity::hole(i)
                                                     : HazardEntity::quality_zone(zone->quality, i);
      hazards.push_back({entity, zone->shapes[i], false});
    }
  }
  // The engine is shared as const: layouts made from copies of this container start from the same
  // base and change their own copy.
  container.base_cde = std::make_shared<const collision_detection::CDE>(
      collision_detection::CDE::create(geometry::square_around(container.outer_cd->bbox()),
                                       std::move(hazards), cde_config));
  return container;
}

}  // namespace tivver::layout
