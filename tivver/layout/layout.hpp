#pragma once
// One arrangement of placed items in one container: a table of placed items and a private
// collision engine holding the container's hazards plus one hazard per placed item, always
// updated together. A layout can be saved and brought back, and moved into another container
// (a strip of another width) with its items and keys.

#include <cstdint>
#include <memory>

#include "tivver/collision_detection/cde.hpp"
#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/collision_detection/slot_table.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/layout/container.hpp"
#include "tivver/layout/sp_instance.hpp"

namespace tivver::layout {

using collision_detection::PlacedItemKey;

struct PlacedItem {
  // The item's collision shape moved into place, with its surrogate; shared with the hazard.
  std::shared_ptr<const geometry::SimplePolygon> shape;
  std::uint64_t item_id = 0;
  geometry::DTransformation dt;
};

using PlacedItemTable = collision_detection::SlotTable<PlacedItem, collision_detection::PlacedItemTag>;

struct RemovedItem {
  std::uint64_t item_id = 0;
  geometry::DTransformation dt;
};

// A saved layout: its container, the whole table (slots, versions and free slots, so that
// its keys become valid again on restore) and the engine's dynamic hazards.
struct LayoutSnapshot {
  Container container;
  PlacedItemTable placed_items;
  collision_detection::CDESnapshot cde_snapshot;
};

class Layout {
 public:
  // No items; the engine is a copy of the container's base engine.
  explicit Layout(Container container);

  // Fatal on a NaN in dt ("cos is NaN" and the like) and when the table is full.
  PlacedItemKey place_item(const geometry::SimplePolygon& shape, std::uint64_t item_id,
                           const geometry::DTransformation& dt);
  // Fatal "key is not valid anymore" for a key the layout does not hold.
  RemovedItem remove_item(PlacedItemKey key);

  LayoutSnapshot snapshot() const;
  // The snapshot must come from a container with this layout's id (fatal otherwise); only the
  // hazards that differ are touched.
  void restore(const LayoutSnapshot& snapshot);
  // Every item stays in place under its key, even where it now leaves the container.
  void change_container(Container container);

  // The placed items' supplied areas over the container's usable area.
  float density(const SPInstance& instance) const;

  const Container& container() const { return container_; }
  const PlacedItemTable& placed_items() const { return placed_items_; }
  const PlacedItem& placed_item(PlacedItemKey key) const { return placed_items_.at(key); }
  std::size_t placed_count() const { return placed_items_.size(); }
  const collision_detection::CDE& cde() const { return cde_; }

 private:
  Container container_;
  PlacedItemTable placed_items_;
  collision_detection::CDE cde_;
};

// The density formula over any table and container: areas added in slot order.
float layout_density(const PlacedItemTable& placed_items, const Container& container,
                     const SPInstance& instance);

}  // namespace tivver::layout
