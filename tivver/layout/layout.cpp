/*
 * Keeps a table of placed items and a collision engine in step, so that each item in the table has
 * one hazard in the engine. The table's key is part of the hazard's identity and links the two.
 * Snapshots save both halves together, and restoring puts both back.
 */
#include "tivver/layout/layout.hpp"

#include <string>
#include <utility>
#include <vector>

#include "tivver/util/fatal_error.hpp"

namespace tivver::layout {

using collision_detection::Hazard;
using collision_detection::HazardEntity;

// The engine is copied from container_, not from the parameter, which has already been moved from;
// container_ must stay declared before cde_.
Layout::Layout(Container container)
    : container_(std::move(container)), cde_(*container_.base_cde) {}

PlacedItemKey Layout::place_item(const geometry::SimplePolygon& shape, std::uint64_t item_id,
                                 const geometry::DTransformation& dt) {
  const geometry::Transformation t = geometry::transformation_from_dt(dt);
  auto placed = std::make_shared<const geometry::SimplePolygon>(geometry::transform_clone(shape, t));
  // The insertion comes first because the hazard's entity needs the key it returns.
  const PlacedItemKey key = placed_items_.insert(PlacedItem{placed, item_id, dt});
  cde_.register_hazard(Hazard{HazardEntity::placed_item(item_id, dt, key), std::move(placed), true});
  return key;
}

RemovedItem Layout::remove_item(PlacedItemKey key) {
  std::optional<PlacedItem> removed = placed_items_.remove(key);
  if (!removed) fatal_error(collision_detection::kInvalidSlotKey);
  // The entity is rebuilt from the stored id, transformation and key, which must equal those used
  // at registration.
  cde_.deregister_item(HazardEntity::placed_item(removed->item_id, removed->dt, key));
  return {removed->item_id, removed->dt};
}

LayoutSnapshot Layout::snapshot() const {
  return {container_, placed_items_, cde_.snapshot()};
}

void Layout::restore(const LayoutSnapshot& snapshot) {
  if (snapshot.container.id != container_.id) {
    fatal_error("assertion failed: snapshot container id " + std::to_string(snapshot.container.id) +
                " differs from layout container id " + std::to_string(container_.id));
  }
  placed_items_ = snapshot.placed_items;
  cde_.restore(snapshot.cde_snapshot);
}

void Layout::change_container(Container container) {
  // Taken before cde_ is overwritten, since the new base engine holds just the container's
  // hazards. The table is left alone, which keeps the keys valid.
  const collision_detection::CDESnapshot items = cde_.snapshot();
  container_ = std::move(container);
  cde_ = *container_.base_cde;
  for (const Hazard& hazard : items.dynamic_hazards) cde_.register_hazard(hazard);
}

float Layout::density(const SPInstance& instance) const {
  return layout_density(placed_items_, container_, instance);
}

float layout_density(const PlacedItemTable& placed_items, const Container& container,
                     const SPInstance& instance) {
  float area = 0.0f;
  placed_items.for_each([&](PlacedItemKey, const PlacedItem& placed) {
    area += instance.item(placed.item_id).area();
  });
  return area / container.usable_area();
}

}  // namespace tivver::layout
