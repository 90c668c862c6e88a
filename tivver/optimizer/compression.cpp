#include "tivver/optimizer/compression.hpp"

#include <chrono>
#include <cmath>

#include <spdlog/spdlog.h>

#include "tivver/optimizer/elapsed_seconds.hpp"
#include "tivver/sample/uniform_draw.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::optimizer {

namespace {

// Rebuilds of the overlap records in one cut: two strip changes and a roll back.
constexpr int kRebuildsPerCut = 3;

void log_and_draw_result(const layout::SPInstance& instance, SvgExporter& exporter,
                         float initial_density, const layout::SPSolution& best) {
  const float final_density = layout::solution_density(best, instance);
  spdlog::info("[CMPR] finished, compressed from {:.3f}% to {:.3f}% (+{:.3f}%)",
               initial_density * 100.0f, final_density * 100.0f,
               (final_density - initial_density) * 100.0f);
  svg_exporter_submit(exporter, SvgExportKind::final, best, instance);
}

// Puts the separator's master layout exactly at `best` with fresh weights, then cuts a slice
// of `ratio` of its width at a random position. Each of the three steps rebuilds the overlap
// records of every copy (about half a second at 5,000 copies), so the terminator is asked
// before and between them: false when it said stop before the slice was cut, or when the time
// left would not cover the three rebuilds at the pace of the last one, and the
// attempt is not made. A cut started that late could only end past the limit.
bool cut_slice(Separator& separator, const layout::SPSolution& best, float ratio,
               const Terminator& terminator) {
  if (terminator.ends_within(kRebuildsPerCut * separator.last_rebuild())) return false;
  separator.resize_strip(best.strip.width(), std::nullopt);
  if (terminator.should_stop()) return false;
  separator.roll_back_to(best, nullptr);
  if (terminator.should_stop()) return false;
  const float width = separator.problem().strip().width();
  if (!(width > 0.0f) || std::isinf(width)) {
    fatal_error("the compression's strip width must be positive and finite");
  }
  const float split = sample::uniform_float(separator.rng(), 0.0f, width);
  separator.resize_strip((1.0f - ratio) * best.strip.width(), split);
  return true;
}

}  // namespace

bool compression_has_time(const Terminator& terminator,
                          std::chrono::steady_clock::duration rebuild) {
  return !terminator.should_stop() && !terminator.ends_within((1 + kRebuildsPerCut) * rebuild);
}

layout::SPSolution compression_without_attempts(const layout::SPInstance& instance,
                                                SvgExporter& exporter,
                                                const layout::SPSolution& exploration_result) {
  log_and_draw_result(instance, exporter, layout::solution_density(exploration_result, instance),
                      exploration_result);
  return exploration_result;
}

float compression_ratio(const CompressionConfig& config, std::uint32_t failures,
                        float elapsed_seconds, float total_seconds) {
  const ShrinkRange& range = config.shrink_range;
  if (config.shrink_decay) {
    return range.start * std::pow(*config.shrink_decay, static_cast<float>(failures));
  }
  return range.start + (range.end - range.start) * (elapsed_seconds / total_seconds);
}

layout::SPSolution compression_phase(const layout::SPInstance& instance, Separator& separator,
                                     SvgExporter& exporter, const Terminator& terminator,
                                     const CompressionConfig& config,
                                     const layout::SPSolution& exploration_result) {
  const float initial_density = layout::solution_density(exploration_result, instance);
  layout::SPSolution best = exploration_result;
  std::uint32_t failures = 0;
  const auto start = std::chrono::steady_clock::now();
  const float total_seconds = static_cast<float>(config.time_limit.seconds) +
                              static_cast<float>(config.time_limit.nanoseconds) / 1e9f;

  while (!terminator.should_stop()) {
    const float ratio = compression_ratio(config, failures, seconds_since(start), total_seconds);
    // Also leaves on a ratio that is not a number.
    if (!(ratio >= config.shrink_range.end)) break;

    if (!cut_slice(separator, best, ratio, terminator)) break;
    SeparationResult attempt = separator.separate(terminator, exporter);
    if (attempt.tracker.overlap_sum() == 0.0f) {
      spdlog::info("[CMPR] success at {:.3f}% ({:.3f} | {:.3f}%)", ratio * 100.0f,
                   attempt.solution.strip.width(),
                   layout::solution_density(attempt.solution, instance) * 100.0f);
      svg_exporter_submit(exporter, SvgExportKind::cmpr, attempt.solution, instance);
      best = std::move(attempt.solution);
    } else {
      spdlog::info("[CMPR] failed at {:.3f}%", ratio * 100.0f);
      ++failures;
    }
  }

  log_and_draw_result(instance, exporter, initial_density, best);
  return best;
}

}  // namespace tivver::optimizer
