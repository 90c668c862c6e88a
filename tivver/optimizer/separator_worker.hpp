#pragma once
// One separation worker: its own copy of the problem and of the collision tracker, and its
// own generator. Each parallel pass of the separator loads the master state into every
// worker and lets each move its colliding items independently; the separator then keeps the
// best worker's result. Nothing of a worker but the read-only instance is shared.

#include <cstdint>

#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/quantify/collision_tracker.hpp"
#include "tivver/util/rng.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::optimizer {

struct WorkerCounts {
  std::uint64_t moves = 0;
  std::uint64_t evaluations = 0;
};

struct SeparatorWorker {
  layout::SPProblem problem;  // its instance is shared with the master, read only
  quantify::CollisionTracker tracker;
  Xoshiro256PlusPlus generator;  // runs on from pass to pass
  SampleConfig sample_config;
};

// The worker's problem becomes the master solution, its tracker a full copy of the master's
// (overlaps and weights alike).
void load_from_master(SeparatorWorker& worker, const layout::SPSolution& master_solution,
                      const quantify::CollisionTracker& master_tracker);

// Every item that collides (overlap with another item or the strip's outside), in a random
// order, goes to the best place a placement search finds; an item that an earlier move has
// freed is skipped. Moved items get new keys even when they end where they were. Weights are
// not changed. Fatal "search_placement should always return a sample" on a search without
// result. `stop` is asked before each move: a pass over thousands of items, or over an item of
// many vertices, otherwise runs far past a deadline; the moves made so far stand.
WorkerCounts worker_move_items(SeparatorWorker& worker, const StopCheck& stop = {});

}  // namespace tivver::optimizer
