#pragma once
// A strip-packing instance: the items with how many of each are wanted, and the starting
// strip. Copies share the item shapes.

#include <cstdint>
#include <vector>

#include "tivver/layout/item.hpp"
#include "tivver/layout/strip.hpp"

namespace tivver::layout {

struct ItemDemand {
  Item item;
  std::uint64_t demand = 0;
};

struct SPInstance {
  std::vector<ItemDemand> items;  // indexed by item id: ids 0 to n - 1 in order
  Strip strip;                    // height, starting width, settings

  // An id the instance does not hold is a broken invariant (fatal).
  const Item& item(std::uint64_t id) const;
};

// Twice the sum of demand x diameter of the internal shapes: a strip this wide holds every
// copy side by side in any orientation, so the first construction widens the strip no
// further than one step beyond it.
float runaway_width(const std::vector<ItemDemand>& items);

}  // namespace tivver::layout
