/*
 * Ties a layout to an instance's demands and a strip, keeping a count per item of the copies still
 * to place. Placing and removing adjust the count by one, while restoring a solution recounts it
 * from the layout's table. A new strip width goes through a freshly built container that takes
 * over the items already placed.
 */
#include "tivver/layout/sp_problem.hpp"

#include <string>
#include <utility>

#include "tivver/util/fatal_error.hpp"

namespace tivver::layout {

namespace {

std::vector<std::uint64_t> demands(const SPInstance& instance) {
  std::vector<std::uint64_t> result;
  result.reserve(instance.items.size());
  for (const ItemDemand& entry : instance.items) result.push_back(entry.demand);
  return result;
}

std::uint64_t& missing_of(std::vector<std::uint64_t>& missing, std::uint64_t item_id) {
  if (item_id >= missing.size()) {
    fatal_error("item id " + std::to_string(item_id) + " is beyond the missing demand list");
  }
  return missing[item_id];
}

}  // namespace

// The layout is built from strip_ and the demands from *instance_, so both members must be
// declared before the ones that read them.
SPProblem::SPProblem(SPInstance instance, Strip strip)
    : instance_(std::make_shared<const SPInstance>(std::move(instance))),
      strip_(std::move(strip)),
      layout_(strip_container(strip_)),
      missing_demand_(demands(*instance_)) {}

// The instance is copied, not moved, because its strip is read in the same call.
SPProblem::SPProblem(SPInstance instance) : SPProblem(instance, instance.strip) {}

PlacedItemKey SPProblem::place_item(std::uint64_t item_id, const geometry::DTransformation& dt) {
  // The count is unsigned, so callers must place no more copies than are missing;
  // import_warm_start compares the copies with the demands beforehand.
  --missing_of(missing_demand_, item_id);
  const Item& item = instance_->item(item_id);
  return layout_.place_item(*item.shape_cd, item.id, dt);
}

RemovedItem SPProblem::remove_item(PlacedItemKey key) {
  const RemovedItem removed = layout_.remove_item(key);
  ++missing_of(missing_demand_, removed.item_id);
  return removed;
}

void SPProblem::change_strip_width(float width) {
  strip_.set_width(width);
  layout_.change_container(strip_container(strip_));
}

SPSolution SPProblem::save_solution() const {
  return {layout_.snapshot(), strip_, std::chrono::steady_clock::now()};
}

void SPProblem::restore_solution(const SPSolution& solution) {
  if (strip_ == solution.strip) {
    layout_.restore(solution.layout_snapshot);
  } else {
    // Layout::restore accepts only a snapshot with its own container id, so another strip needs a
    // layout started from the snapshot's container.
    Layout rebuilt(solution.layout_snapshot.container);
    rebuilt.restore(solution.layout_snapshot);
    layout_ = std::move(rebuilt);
    strip_ = solution.strip;
  }
  recount_missing_demand();
}

void SPProblem::recount_missing_demand() {
  // Starts again from the full demands: with demands 2 and 1 and one copy of item 0 placed, the
  // result is 1 and 1.
  missing_demand_ = demands(*instance_);
  layout_.placed_items().for_each([&](PlacedItemKey, const PlacedItem& placed) {
    --missing_of(missing_demand_, placed.item_id);
  });
}

float solution_density(const SPSolution& solution, const SPInstance& instance) {
  return layout_density(solution.layout_snapshot.placed_items, solution.layout_snapshot.container,
                        instance);
}

}  // namespace tivver::layout
