/*
 * Runs overlap removal in strikes of parallel passes: the workers search from a saved master
 * layout, and the master then adopts the problem and tracker of the worker with the smallest
 * weighted overlap. Two measures work side by side: the weighted sum picks the worker, while the
 * plain overlap sum decides progress, success and which state is remembered as best. problem_ and
 * tracker_ describe one layout and have to change together, so a step that moves items lets the
 * tracker follow, restores it or builds it anew. Worker copies may be stale between passes,
 * because a pass begins by reloading them.
 */
#include "tivver/optimizer/separator.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include <spdlog/spdlog.h>

#include "tivver/geometry/transformation.hpp"
#include "tivver/optimizer/elapsed_seconds.hpp"
#include "tivver/optimizer/human_number.hpp"
#include "tivver/util/fatal_error.hpp"
#include "tivver/util/logger.hpp"

namespace tivver::optimizer {

namespace {

// An improvement below this share of the best loss neither resets the iterations without
// improvement nor counts against the strike.
constexpr float kSufficientImprovement = 0.98f;

// x of the area centroid of a placed shape, by the shoelace terms in vertex order.
float centroid_x(const geometry::SimplePolygon& shape) {
  // The terms are signed by the direction of the vertices, so the quotient is right only when
  // area() carries the same sign. For the square (0,0), (2,0), (2,2), (0,2) the terms are 0, 16, 8
  // and 0, and 24 / (6 x 4) gives 1.
  const std::vector<geometry::Point>& points = shape.points();
  float sum = 0.0f;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const geometry::Point a = points[k];
    const geometry::Point b = points[(k + 1) % points.size()];
    sum += (a.x + b.x) * (a.x * b.y - b.x * a.y);
  }
  return sum / (6.0f * shape.area());
}

// Thousands of evaluations per second, truncated; 0 for a rate that is negative or NaN.
std::uint64_t kilo_evaluations_per_second(std::uint64_t evaluations, float seconds) {
  const float rate = static_cast<float>(evaluations) / (seconds * 1000.0f);
  // The negated test also catches NaN, as 0 evaluations in 0 seconds would give. 500,000
  // evaluations in 2 s come out as 500,000 / 2,000 = 250.
  if (!(rate > 0.0f)) return 0;
  // A float of 2^64 or more, infinity included, does not fit the integer, and converting it would
  // be undefined behaviour.
  if (rate >= 0x1p64f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rate);
}

void log_finished(spdlog::level::level_enum level, const WorkerCounts& totals,
                  std::uint64_t iterations, std::size_t workers, float seconds) {
  const auto per_second = [seconds](std::uint64_t count) {
    return human_number(static_cast<double>(count) / seconds);
  };
  spdlog::log(level,
              "[SEP] finished, evals/s: {} K, evals/move: {}, moves/s: {}, iter/s: {}, "
              "#workers: {}, total {:.3f}s",
              kilo_evaluations_per_second(totals.evaluations, seconds),
              human_number(static_cast<double>(totals.evaluations) /
                           static_cast<double>(totals.moves)),
              per_second(totals.moves), per_second(iterations), workers, seconds);
}

}  // namespace

// problem_ is declared before tracker_, so the tracker is built from the member that has already
// taken over the layout, not from the moved-from parameter. Workers and pool are still empty
// afterwards; build() has to fill them.
Separator::Separator(SeparatorConfig config, layout::SPProblem problem, Xoshiro256PlusPlus rng)
    : config_(config),
      problem_(std::move(problem)),
      tracker_(quantify::CollisionTracker::from_layout(problem_.layout())),
      rng_(rng) {}

Separator Separator::build(layout::SPProblem problem, Xoshiro256PlusPlus generator,
                           const SeparatorConfig& config) {
  const auto started = std::chrono::steady_clock::now();
  Separator separator(config, std::move(problem), generator);
  separator.rebuild_workers();
  // The pool is made once, while strip changes rebuild only the workers. Both use n_workers, which
  // has to stay so because a pass indexes workers_ with the pool's index.
  separator.pool_ = std::make_unique<WorkerPool>(config.n_workers);
  separator.last_rebuild_ = std::chrono::steady_clock::now() - started;
  return separator;
}

void Separator::rebuild_workers() {
  workers_.clear();
  workers_.reserve(config_.n_workers);
  // A rebuild advances rng_ by one draw per worker, so an added or dropped rebuild shifts what is
  // drawn from it later.
  for (std::uint64_t i = 0; i < config_.n_workers; ++i) {
    workers_.push_back(SeparatorWorker{problem_, tracker_,
                                       Xoshiro256PlusPlus::from_seed(rng_.next()),
                                       config_.sample_config});
  }
}

void Separator::run_pass(WorkerCounts& totals, const Terminator& terminator) {
  // Saved once before the threads start: the workers only read this solution and tracker_, and
  // each writes to its own worker and its own slot of counts, so no lock is needed here. The sums
  // below rely on the pool returning after the last worker is done.
  const layout::SPSolution master = problem_.save_solution();
  std::vector<WorkerCounts> counts(workers_.size());
  const StopCheck stop = [&terminator] { return terminator.should_stop(); };
  pool_->run_pass([&](std::size_t i) {
    load_from_master(workers_[i], master, tracker_);
    counts[i] = worker_move_items(workers_[i], stop);
  });
  for (const WorkerCounts& c : counts) {
    totals.moves += c.moves;
    totals.evaluations += c.evaluations;
  }
}

std::size_t best_worker_index(std::span<const float> weighted_overlaps) {
  if (weighted_overlaps.empty()) fatal_error("the separator has no worker to choose from");
  std::size_t best = 0;
  for (std::size_t i = 1; i < weighted_overlaps.size(); ++i) {
    const float loss = weighted_overlaps[i];
    const float best_loss = weighted_overlaps[best];
    // A NaN compares false with everything, so without the second test a NaN in front would never
    // be displaced. For {NaN, 5, 5, 3} the choice goes from 0 to 1, stays there on the tie and
    // ends at 3.
    if (loss < best_loss || (std::isnan(best_loss) && !std::isnan(loss))) best = i;
  }
  return best;
}

std::size_t Separator::best_worker() const {
  std::vector<float> losses;
  losses.reserve(workers_.size());
  for (const SeparatorWorker& worker : workers_) losses.push_back(worker.tracker.weighted_overlap_sum());
  return best_worker_index(losses);
}

SeparationResult Separator::separate(const Terminator& terminator, SvgExporter& exporter) {
  const spdlog::level::level_enum level = to_spdlog_level(config_.log_level);
  // The compression's separator logs at a level that is never written: its lines cost nothing.
  const bool logs = spdlog::default_logger_raw()->should_log(level);
  SeparationResult best{problem_.save_solution(), tracker_};
  float best_loss = tracker_.overlap_sum();
  if (logs) {
    spdlog::log(level, "[SEP] separating at width: {:.3f} and loss: {} ",
                problem_.strip().width(), human_number(best_loss));
  }

  const auto start = std::chrono::steady_clock::now();
  std::uint64_t strikes = 0;
  std::uint64_t iterations = 0;
  WorkerCounts totals;
  bool separated = false;
  while (!separated && strikes < config_.strike_limit && !terminator.should_stop()) {
    const float strike_start = tracker_.overlap_sum();
    std::uint64_t no_improvement = 0;
    while (no_improvement < config_.iter_no_improvement_limit) {
      run_pass(totals, terminator);
      // The weighted sums can be compared because the workers copied the same weights and do not
      // change them while moving.
      const SeparatorWorker& chosen = workers_[best_worker()];
      problem_.restore_solution(chosen.problem.save_solution());
      tracker_ = chosen.tracker;

      const float loss = tracker_.overlap_sum();
      if (loss == 0.0f) {
        if (logs) {
          spdlog::log(level, "[SEP] [s:{},i:{}] (S)  min_l: {}", strikes, iterations,
                      human_number(loss));
        }
        // The master already holds this state, so leaving here needs no roll-back.
        best = {problem_.save_solution(), tracker_};
        separated = true;
        break;
      }
      if (loss < best_loss) {
        if (logs) {
          spdlog::log(level, "[SEP] [s:{},i:{}] (*) min_l: {}", strikes, iterations,
                      human_number(loss));
        }
        best = {problem_.save_solution(), tracker_};
        svg_exporter_submit(exporter, SvgExportKind::expl_i, best.solution, instance());
        // Has to compare with the old best before that is overwritten. With a best of 100, a loss
        // of 97 resets the counter, while 99 becomes the new best but leaves the counter as it is.
        if (loss < kSufficientImprovement * best_loss) no_improvement = 0;
        best_loss = loss;
      } else {
        ++no_improvement;
      }
      tracker_.adjust_weights();
      ++iterations;
      // A strike of a large instance (thousands of items, or an item of many vertices) runs
      // for many seconds: the deadline is asked after every pass, not only between strikes.
      if (terminator.should_stop()) break;
    }
    if (separated) break;
    // Progress is measured over the whole strike: from 100, a best of 99 adds a strike since 99 >=
    // 98, and a best of 90 sets the count back to 0.
    if (best_loss >= kSufficientImprovement * strike_start) {
      ++strikes;
    } else {
      strikes = 0;
    }
    // The next strike starts from the best layout again, but with the weights raised meanwhile, so
    // the search is steered differently.
    roll_back_to(best.solution, &best.tracker);
  }

  if (logs) log_finished(level, totals, iterations, workers_.size(), seconds_since(start));
  return best;
}

void Separator::resize_strip(float new_width, std::optional<float> split) {
  const auto started = std::chrono::steady_clock::now();
  // Split and delta need the old width, so both are taken before change_strip_width. Shrinking
  // from 10 to 9 without a split gives 5 and -1: an item with its centroid at 7 goes to 6, one at
  // exactly 5 stays.
  const float split_x = split.value_or(problem_.strip().width() / 2.0f);
  const float delta = new_width - problem_.strip().width();

  // Keys are gathered first because removing and placing items changes the container that for_each
  // walks.
  std::vector<layout::PlacedItemKey> right_of_split;
  problem_.layout().placed_items().for_each(
      [&](layout::PlacedItemKey key, const layout::PlacedItem& placed) {
        if (centroid_x(*placed.shape) > split_x) right_of_split.push_back(key);
      });
  const geometry::DTransformation shift{0.0f, {delta, 0.0f}};
  for (const layout::PlacedItemKey key : right_of_split) {
    const layout::RemovedItem removed = problem_.remove_item(key);
    problem_.place_item(removed.item_id, geometry::d_transformation_compose(removed.dt, shift));
  }

  problem_.change_strip_width(new_width);
  // The moves above went past the tracker, so it is rebuilt from the final layout, and before the
  // workers, which copy it.
  tracker_ = quantify::CollisionTracker::from_layout(problem_.layout());
  rebuild_workers();
  last_rebuild_ = std::chrono::steady_clock::now() - started;
}

layout::PlacedItemKey Separator::relocate_item(layout::PlacedItemKey key,
                                               const geometry::DTransformation& dt) {
  const layout::RemovedItem removed = problem_.remove_item(key);
  const layout::PlacedItemKey new_key = problem_.place_item(removed.item_id, dt);
  // Told last, because the tracker reads the layout that already holds the new key.
  tracker_.follow_item_move(problem_.layout(), key, new_key);
  return new_key;
}

void Separator::roll_back_to(const layout::SPSolution& solution,
                             const quantify::CollisionTracker* tracker_snapshot) {
  problem_.restore_solution(solution);
  if (tracker_snapshot != nullptr) {
    // The snapshot must belong to the same solution, or the overlaps would describe another
    // layout.
    tracker_.adopt_overlaps(*tracker_snapshot);
  } else {
    tracker_ = quantify::CollisionTracker::from_layout(problem_.layout());
  }
}

}  // namespace tivver::optimizer
