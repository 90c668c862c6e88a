/*
 * Alternates separation attempts with changes to the separator's problem, the overlap left by each
 * attempt deciding which change comes next. Zero overlap stores the layout if it is narrower than
 * the best so far and shrinks the strip; anything else files the layout in the loss-sorted pool
 * and, unless the failure limit is reached, rolls the separator back to a pool member and disrupts
 * it. The separator carries the working layout from step to step, while the Exploration record
 * tracks widths, solutions and pool. Shrinking empties the pool, so its size doubles as the count
 * of failures in a row.
 */
#include "tivver/optimizer/exploration.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "tivver/optimizer/disruption.hpp"
#include "tivver/optimizer/human_number.hpp"
#include "tivver/optimizer/random_draws.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::optimizer {

namespace {

constexpr float kLargestRestartShare = 0.999f;

// The state of one exploration, from its start to its end.
struct Exploration {
  const layout::SPInstance& instance;
  Separator& separator;
  SvgExporter& exporter;
  const ExplorationConfig& config;
  float current_width = 0.0f;
  float best_width = 0.0f;
  std::vector<layout::SPSolution> feasible;
  std::vector<PoolEntry> pool;  // the failed attempts at the current width, by ascending loss

  // Records a new narrowest solution, then narrows the strip.
  void after_success(const SeparationResult& attempt) {
    // A success at the starting width fails this strict test and only shrinks the strip, since
    // that width's snapshot is already in the list.
    if (current_width < best_width) {
      spdlog::info("[EXPL] feasible solution found! (width: {:.3f}, dens: {:.3f}%)", current_width,
                   separator.problem().density() * 100.0f);
      best_width = current_width;
      feasible.push_back(attempt.solution);
      svg_exporter_submit(exporter, SvgExportKind::expl_f, attempt.solution, instance);
    }
    // The cut is relative, so steps get smaller with the strip: at 0.001, a width of 100 becomes
    // 99.9 and then 99.8001.
    const float next_width = current_width * (1.0f - config.shrink_step);
    spdlog::info("[EXPL] shrinking strip by {}%: {:.3f} -> {:.3f}", config.shrink_step * 100.0f,
                 current_width, next_width);
    separator.resize_strip(next_width, std::nullopt);
    current_width = next_width;
    // Kept entries would belong to the wider strip, and their number would carry over into the
    // failure count for the new width.
    pool.clear();
  }

  // Files the attempt in the pool and restarts from a disrupted pool member; false when the
  // limit of failures in a row ends the phase instead.
  bool after_failure(SeparationResult attempt, float loss) {
    spdlog::info("[EXPL] unable to reach feasibility (width: {:.3f}, dens: {:.3f}%, min loss: {})",
                 current_width, separator.problem().density() * 100.0f, human_number(loss));
    svg_exporter_submit(exporter, SvgExportKind::expl_nf, attempt.solution, instance);
    pool.insert(pool.begin() + static_cast<std::ptrdiff_t>(pool_insert_position(pool, loss)),
                PoolEntry{std::move(attempt.solution), loss});
    // The new failure is already counted: with a limit of 10, the tenth in a row ends the phase
    // before any rollback or swap.
    if (config.max_consecutive_failed_attempts &&
        pool.size() >= *config.max_consecutive_failed_attempts) {
      spdlog::info("[EXPL] max consecutive failed attempts ({}), terminating", pool.size());
      return false;
    }

    const std::size_t index = pool_restart_index(standard_normal(separator.rng()),
                                                 config.solution_pool_stddev, pool.size());
    spdlog::info("[EXPL] starting solution {}/{} selected from solution pool (l: {}) to disrupt",
                 index, pool.size(), human_number(pool[index].loss));
    separator.roll_back_to(pool[index].solution, nullptr);
    if (separator.problem().layout().placed_count() < 2) {
      spdlog::warn("[DSRP] cannot disrupt solution with less than 2 items");
    } else {
      disrupt_by_swap(separator, config.large_item_area_fraction);
    }
    return true;
  }
};

}  // namespace

std::size_t pool_restart_index(double z, float stddev, std::size_t pool_length) {
  if (!std::isfinite(stddev)) fatal_error("solution_pool_stddev must be finite");
  // The sign of z is dropped, so draws near zero pick the front of the pool. With stddev 0.25 and
  // 8 entries, z = -1 gives share 0.25 and index 2, while z = 5 is capped to 0.999 and gives index
  // 7, still inside the pool.
  const float spread = std::fabs(static_cast<float>(z) * stddev);
  const float share = std::min(spread, kLargestRestartShare);
  return static_cast<std::size_t>(share * static_cast<float>(pool_length));
}

std::vector<layout::SPSolution> exploration_phase(const layout::SPInstance& instance,
                                                  Separator& separator, SvgExporter& exporter,
                                                  const Terminator& terminator,
                                                  const ExplorationConfig& config) {
  const float start_width = separator.problem().strip().width();
  // The starting layout is stored before any attempt, so back() below is valid even if the loop
  // never runs.
  Exploration exploration{instance, separator, exporter, config, start_width, start_width,
                          {separator.problem().save_solution()}, {}};
  svg_exporter_submit(exporter, SvgExportKind::expl_f, exploration.feasible.front(), instance);
  spdlog::info("[EXPL] starting optimization with initial width: {:.3f} ({:.3f}%)", start_width,
               separator.problem().density() * 100.0f);

  while (!terminator.should_stop()) {
    SeparationResult attempt = separator.separate(terminator, exporter);
    // Exactly 0: a NaN total counts as a failure.
    const float loss = attempt.tracker.overlap_sum();
    if (loss == 0.0f) {
      exploration.after_success(attempt);
    } else if (!exploration.after_failure(std::move(attempt), loss)) {
      break;
    }
  }

  spdlog::info("[EXPL] finished, best feasible solution: width: {:.3f} ({:.3f}%)",
               exploration.best_width,
               layout::solution_density(exploration.feasible.back(), instance) * 100.0f);
  // A member of a local object is not moved implicitly; without std::move the whole vector would
  // be copied.
  return std::move(exploration.feasible);
}

}  // namespace tivver::optimizer
