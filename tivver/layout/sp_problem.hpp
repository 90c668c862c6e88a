#pragma once
// The strip-packing problem's state: the instance, the strip, the one layout in the strip's
// container, and how many copies of each item are still missing. The optimiser places and
// removes items through it, changes the strip width, and saves and restores solutions.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "tivver/layout/layout.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/strip.hpp"

namespace tivver::layout {

// A saved state of a problem. It does not change with the problem and can be restored any
// number of times.
struct SPSolution {
  LayoutSnapshot layout_snapshot;
  Strip strip;
  std::chrono::steady_clock::time_point time_stamp;
};

class SPProblem {
 public:
  // An empty layout over the strip's container; nothing missing but the demands.
  SPProblem(SPInstance instance, Strip strip);
  // Over the instance's own starting strip.
  explicit SPProblem(SPInstance instance);

  // Counts one copy of the item as placed (the caller places an item only while copies are
  // missing); fatal for an id the instance does not hold.
  PlacedItemKey place_item(std::uint64_t item_id, const geometry::DTransformation& dt);
  RemovedItem remove_item(PlacedItemKey key);

  // Fatal "strip width must be positive" for a width that is not positive. Placed items keep
  // their keys and placements.
  void change_strip_width(float width);

  SPSolution save_solution() const;
  // Afterwards the layout, keys, strip and missing copies are the solution's. At the same
  // strip the layout is restored in place; otherwise it is rebuilt from the snapshot.
  void restore_solution(const SPSolution& solution);

  float density() const { return layout_.density(*instance_); }

  const SPInstance& instance() const { return *instance_; }
  const Layout& layout() const { return layout_; }
  const Strip& strip() const { return strip_; }
  const std::vector<std::uint64_t>& missing_demand() const { return missing_demand_; }

 private:
  void recount_missing_demand();

  std::shared_ptr<const SPInstance> instance_;  // shared by copies, never changed
  Strip strip_;
  Layout layout_;
  std::vector<std::uint64_t> missing_demand_;  // demand minus placed copies, per item id
};

// The density of the solution's layout over the instance.
float solution_density(const SPSolution& solution, const SPInstance& instance);

}  // namespace tivver::layout
