/*
 * Looks up items by id and derives a width bound from the items' demands and diameters.
 */
#include "tivver/layout/sp_instance.hpp"

#include <string>

#include "tivver/util/fatal_error.hpp"

namespace tivver::layout {

const Item& SPInstance::item(std::uint64_t id) const {
  // The range test comes first, so the stored id is read only for a valid index.
  if (id >= items.size() || items[id].item.id != id) {
    fatal_error("item id " + std::to_string(id) + " is not in the instance");
  }
  return items[id].item;
}

float runaway_width(const std::vector<ItemDemand>& items) {
  float sum = 0.0f;
  for (const ItemDemand& entry : items) {
    sum += static_cast<float>(entry.demand) * entry.item.shape_cd->diameter();
  }
  return 2.0f * sum;
}

}  // namespace tivver::layout
