/*
 * Checks which items a separation worker moves and that its moves can be repeated. Each test
 * builds a master layout of squares from the fixtures, hands it to workers with a seeded
 * generator, runs worker_move_items and compares the counts, trackers or placements afterwards.
 * Workers start either straight from the master or through load_from_master.
 */
#include "tivver/optimizer/separator_worker.hpp"

#include <gtest/gtest.h>

#include "optimizer_fixtures.hpp"

namespace tivver::optimizer {
namespace {

using testing::placed;
using testing::placements;

// The tracker is built from the same layout the worker gets, so its keys match the placed items;
// equal seeds give equal generators.
SeparatorWorker worker_for(const layout::SPProblem& master, std::uint64_t seed = 5) {
  return SeparatorWorker{master, quantify::CollisionTracker::from_layout(master.layout()),
                         Xoshiro256PlusPlus::from_seed(seed), {30, 10, 2}};
}

TEST(SeparatorWorker, MovesOnlyWhatCollides) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::uint64_t, geometry::Point>> items;
    std::uint64_t moves;
  };
  const Case cases[] = {
      {"free of overlap", {{0, {1.5f, 1.5f}}, {0, {5, 5}}, {0, {8.5f, 8.5f}}}, 0},
      // Sticks out of the strip only.
      {"outside the strip", {{0, {1.5f, 1.5f}}, {0, {9.5f, 5}}}, 1},
      // A pair overlapping only each other: once the first has moved clear the second is free.
      {"a pair", {{0, {1.5f, 1.5f}}, {0, {6, 6}}, {0, {6.5f, 6}}}, 1},
  };
  for (const Case& c : cases) {
    const layout::SPProblem master = placed(testing::squares(c.items.size(), 2, 10, 10), c.items);
    SeparatorWorker worker = worker_for(master);
    const WorkerCounts counts = worker_move_items(worker);
    EXPECT_EQ(counts.moves, c.moves) << c.label;
    // Evaluations must be 0 exactly where no move is expected: items that are free cost no search.
    EXPECT_EQ(counts.evaluations == 0, c.moves == 0) << c.label;
    // Comparing exactly with 0 works because recomputing an item resets its entries to 0.0f and
    // then stores only losses above 0.
    EXPECT_EQ(worker.tracker.overlap_sum(), 0.0f) << c.label;
    // The tracker followed every move.
    EXPECT_EQ(worker.tracker.overlap_sum(),
              quantify::CollisionTracker::from_layout(worker.problem.layout()).overlap_sum());
  }
}

TEST(SeparatorWorker, SameGeneratorAndMasterMakeTheSameMoves) {
  const layout::SPProblem master =
      placed(testing::squares(4, 2, 6, 6), {{0, {3, 3}}, {0, {3, 3}}, {0, {3.5f, 3}}, {0, {3, 3.5f}}});
  const quantify::CollisionTracker master_tracker =
      quantify::CollisionTracker::from_layout(master.layout());
  const layout::SPSolution snapshot = master.save_solution();

  SeparatorWorker first = worker_for(master, 11);
  SeparatorWorker second = worker_for(master, 11);
  // The second worker's copy is stale before it loads the master state.
  second.problem.remove_item(second.problem.place_item(0, geometry::DTransformation{}));
  load_from_master(first, snapshot, master_tracker);
  load_from_master(second, snapshot, master_tracker);
  const WorkerCounts a = worker_move_items(first);
  const WorkerCounts b = worker_move_items(second);
  EXPECT_EQ(a.moves, b.moves);
  EXPECT_EQ(a.evaluations, b.evaluations);
  EXPECT_EQ(placements(first.problem), placements(second.problem));
  // Two workers that moved nothing would agree as well, so the comparison needs at least one move.
  EXPECT_GT(a.moves, 0u);
}

}  // namespace
}  // namespace tivver::optimizer
