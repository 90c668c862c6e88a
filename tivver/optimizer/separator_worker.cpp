/*
 * Performs one worker's share of a pass: it copies the master state, lists the colliding items,
 * shuffles them and moves them one at a time. A search works on the worker's current layout and
 * tracker, so it sees the moves made before it. Layout and tracker are therefore updated together
 * after a search, before the next overlap test reads the tracker.
 */
#include "tivver/optimizer/separator_worker.hpp"

#include <optional>
#include <span>
#include <vector>

#include "tivver/eval/separation_evaluator.hpp"
#include "tivver/optimizer/random_draws.hpp"
#include "tivver/sample/search_placement.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::optimizer {

namespace {

std::vector<layout::PlacedItemKey> colliding_items(const SeparatorWorker& worker) {
  std::vector<layout::PlacedItemKey> keys;
  worker.problem.layout().placed_items().for_each(
      [&](layout::PlacedItemKey key, const layout::PlacedItem&) {
        if (worker.tracker.item_overlap_sum(key) > 0.0f) keys.push_back(key);
      });
  return keys;
}

}  // namespace

void load_from_master(SeparatorWorker& worker, const layout::SPSolution& master_solution,
                      const quantify::CollisionTracker& master_tracker) {
  worker.problem.restore_solution(master_solution);
  worker.tracker = master_tracker;
}

WorkerCounts worker_move_items(SeparatorWorker& worker, const StopCheck& stop) {
  std::vector<layout::PlacedItemKey> keys = colliding_items(worker);
  // The worker's own generator sets the order, so workers with equal starting states can take
  // different paths.
  uniform_shuffle(std::span<layout::PlacedItemKey>(keys), worker.generator);

  WorkerCounts counts;
  const geometry::Rect container_box = worker.problem.layout().container().outer_cd->bbox();
  for (const layout::PlacedItemKey key : keys) {
    if (stop_requested(stop)) break;
    // The list dates from before the first move, so the overlap is read again; in this form the
    // test skips a NaN too.
    if (!(worker.tracker.item_overlap_sum(key) > 0.0f)) continue;

    const layout::PlacedItem& placed = worker.problem.layout().placed_item(key);
    const layout::Item& item = worker.problem.instance().item(placed.item_id);
    const sample::CurrentPlacement current{placed.dt, placed.shape->bbox()};
    std::optional<eval::EvaluatedSample> found;
    std::uint64_t evaluations = 0;
    {
      // The block ends the evaluator's life before the item it was built for is removed.
      eval::SeparationEvaluator evaluator(worker.problem, worker.tracker, key);
      found = sample::search_placement(item, current, evaluator, worker.sample_config,
                                       container_box, worker.generator, stop);
      evaluations = evaluator.eval_count();
    }
    if (!found) fatal_error("search_placement should always return a sample");

    // `placed` must not be used from here on; `item` belongs to the instance, so its id can still
    // be read.
    worker.problem.remove_item(key);
    const layout::PlacedItemKey new_key = worker.problem.place_item(item.id, found->dt);
    worker.tracker.follow_item_move(worker.problem.layout(), key, new_key);
    ++counts.moves;
    counts.evaluations += evaluations;
  }
  return counts;
}

}  // namespace tivver::optimizer
