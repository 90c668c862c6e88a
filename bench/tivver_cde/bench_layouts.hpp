#pragma once
// Strip-packing problems built from the benchmark instances the way the engine imports them
// (outline centred on its centroid, simplified, concavities closed, default surrogate), filled
// by a plain first-fit scan with a given number of placed items.

#include <cstddef>
#include <string>
#include <vector>

#include "tivver/layout/sp_problem.hpp"

namespace brennholt::bench {

struct Placement {
  std::uint64_t item_id = 0;
  tivver::geometry::DTransformation dt;
};

struct FilledProblem {
  tivver::layout::SPProblem problem;
  float used_width = 0;                 // right end of the placed items
  std::vector<Placement> spare;         // placements that fit but were left out, for probes
  std::vector<tivver::layout::PlacedItemKey> keys;  // in placement order
};

// The instance `name` of the benchmark folder, every demand raised so that `placed` copies
// can be placed by cycling through the items.
tivver::layout::SPInstance load_instance(const std::string& name, std::size_t placed);

// `placed` items, then `spare` more whose placements are kept but undone.
FilledProblem fill(const tivver::layout::SPInstance& instance, std::size_t placed, std::size_t spare);

}  // namespace brennholt::bench
