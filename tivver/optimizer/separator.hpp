#pragma once
// The separator removes the overlaps of a layout by guided local search. It owns the master
// problem and its collision tracker, and a set of workers that each search in a copy of
// their own on a thread of the separator's pool. In every iteration all workers start from
// the master state, the best worker's result becomes the new master state, and the weights
// of the collisions that remain are raised, so that collisions which resist grow more
// expensive. Both optimisation phases drive one separator each.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tivver/io/svg_exporter.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/optimizer/separator_worker.hpp"
#include "tivver/optimizer/worker_pool.hpp"
#include "tivver/quantify/collision_tracker.hpp"
#include "tivver/util/rng.hpp"
#include "tivver/util/terminator.hpp"

namespace tivver::optimizer {

// The best state a separation reached, with the tracker taken at the same moment.
struct SeparationResult {
  layout::SPSolution solution;
  quantify::CollisionTracker tracker;
};

// The worker to continue from: the smallest weighted overlap, the first on ties; a NaN total
// wins only when all are NaN. Fatal for an empty list.
std::size_t best_worker_index(std::span<const float> weighted_overlaps);

class Separator {
 public:
  // Takes over the problem (which carries the instance) and the generator; every worker's
  // generator is seeded with one draw of it, in worker order. The worker count must be at
  // least 1 (the command line refuses 0).
  static Separator build(layout::SPProblem problem, Xoshiro256PlusPlus generator,
                         const SeparatorConfig& config);

  // Strikes of iterations until the layout is free of overlap, `strike_limit` strikes in a
  // row fail to lower the best loss by 2 %, or the terminator says stop (asked before each
  // strike only). Leaves the master problem at the solution it returns. Logs its "[SEP]"
  // lines at the configured level and submits every improvement that leaves overlap to the
  // exporter as "expl_i".
  SeparationResult separate(const Terminator& terminator, SvgExporter& exporter);

  // The items whose centroid lies strictly right of the split (half the width when none is
  // given) move with the strip's right end; the tracker (weights back to 1) and the workers
  // are built anew. Overlap that this causes is left for the next separation.
  void resize_strip(float new_width, std::optional<float> split);
  // How long the last rebuild of the tracker and the workers took, in the build or a strip
  // change: it grows with the copies, about half a second at 5,000.
  std::chrono::steady_clock::duration last_rebuild() const { return last_rebuild_; }

  // Moves one placed item and lets the master tracker follow; the workers pick the change up
  // at their next pass. Returns the item's new key.
  layout::PlacedItemKey relocate_item(layout::PlacedItemKey key,
                                      const geometry::DTransformation& dt);

  // The master problem becomes the solution. With a tracker snapshot the tracker takes its
  // overlaps and keeps the weights learned since; without one it is built afresh.
  void roll_back_to(const layout::SPSolution& solution,
                    const quantify::CollisionTracker* tracker_snapshot);

  const layout::SPInstance& instance() const { return problem_.instance(); }
  const layout::SPProblem& problem() const { return problem_; }
  const quantify::CollisionTracker& tracker() const { return tracker_; }
  // The exploration phase and its disruption draw from the separator's generator too.
  Xoshiro256PlusPlus& rng() { return rng_; }
  std::size_t worker_count() const { return workers_.size(); }

 private:
  Separator(SeparatorConfig config, layout::SPProblem problem, Xoshiro256PlusPlus rng);

  void rebuild_workers();
  // One parallel pass; adds the workers' moves and evaluations to the totals.
  void run_pass(WorkerCounts& totals, const Terminator& terminator);
  std::size_t best_worker() const;

  SeparatorConfig config_;
  layout::SPProblem problem_;
  quantify::CollisionTracker tracker_;
  Xoshiro256PlusPlus rng_;
  std::vector<SeparatorWorker> workers_;
  std::unique_ptr<WorkerPool> pool_;
  std::chrono::steady_clock::duration last_rebuild_{};
};

}  // namespace tivver::optimizer
