#pragma once
// Hazards: the regions an item must not overlap (the outside of the container, its holes and
// quality zones, and every placed item), with the keys under which the collision engine and
// the layout file them.

#include <cstdint>
#include <memory>

#include "tivver/collision_detection/slot_table.hpp"
#include "tivver/geometry/containment.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/transformation.hpp"

namespace tivver::collision_detection {

struct HazardTag;
struct PlacedItemTag;

// Entry of the collision engine's hazard table.
using HazardKey = SlotKey<HazardTag>;
// Entry of a layout's table of placed items.
using PlacedItemKey = SlotKey<PlacedItemTag>;

enum class HazardKind : std::uint8_t { placed_item, exterior, hole, quality_zone };

// What a hazard is. Only the fields of its kind carry meaning, and only those are compared;
// floats compare exactly.
struct HazardEntity {
  HazardKind kind = HazardKind::exterior;
  std::uint64_t item_id = 0;            // placed_item
  geometry::DTransformation dt;         // placed_item: its placement
  PlacedItemKey placed_item_key;        // placed_item
  std::uint64_t quality = 0;            // quality_zone
  std::uint64_t index = 0;              // hole, quality_zone: the shape's index in its zone

  static HazardEntity placed_item(std::uint64_t item_id, const geometry::DTransformation& dt,
                                  PlacedItemKey key) {
    HazardEntity entity;
    entity.kind = HazardKind::placed_item;
    entity.item_id = item_id;
    entity.dt = dt;
    entity.placed_item_key = key;
    return entity;
  }
  static HazardEntity exterior() { return HazardEntity{}; }
  static HazardEntity hole(std::uint64_t index) {
    HazardEntity entity;
    entity.kind = HazardKind::hole;
    entity.index = index;
    return entity;
  }
  static HazardEntity quality_zone(std::uint64_t quality, std::uint64_t index) {
    HazardEntity entity;
    entity.kind = HazardKind::quality_zone;
    entity.quality = quality;
    entity.index = index;
    return entity;
  }

  friend bool operator==(const HazardEntity& a, const HazardEntity& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case HazardKind::placed_item:
        return a.item_id == b.item_id && a.dt == b.dt && a.placed_item_key == b.placed_item_key;
      case HazardKind::exterior:
        return true;
      case HazardKind::hole:
        return a.index == b.index;
      case HazardKind::quality_zone:
        return a.quality == b.quality && a.index == b.index;
    }
    return false;
  }
};

// Colliding with the exterior means not lying inside its shape (the container's outline);
// colliding with any other hazard means overlapping its shape.
inline geometry::HazardPosition position_of(const HazardEntity& entity) {
  return entity.kind == HazardKind::exterior ? geometry::HazardPosition::exterior
                                             : geometry::HazardPosition::interior;
}

struct Hazard {
  HazardEntity entity;
  // Shared between engine copies and snapshots and never changed; for a placed item, the
  // item's shape already moved into place.
  std::shared_ptr<const geometry::SimplePolygon> shape;
  bool dynamic = false;  // placed items; the container's own hazards are static
};

using HazardTable = SlotTable<Hazard, HazardTag>;

}  // namespace tivver::collision_detection
