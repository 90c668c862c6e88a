#pragma once
// The placement search for one item: random placements drawn uniformly over the strip (and,
// for an item already placed, close to where it is), the best distinct few kept, each refined
// by a coarse coordinate descent, and the best refined once more with fine steps. All random
// draws come from the caller's generator in a fixed order, so a seed repeats the search.

#include <cstdint>
#include <optional>

#include "tivver/eval/sample_eval.hpp"
#include "tivver/eval/sample_evaluator.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/layout/item.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/sample/coord_descent.hpp"
#include "tivver/sample/sample_shortlist.hpp"
#include "tivver/sample/uniform_sampler.hpp"
#include "tivver/util/rng.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::sample {

// Where an item already placed stands: its placement and its placed shape's box.
struct CurrentPlacement {
  geometry::DTransformation dt;
  geometry::Rect bbox;
};

// The search's step sizes scale with m, the smaller side of the item's own (untransformed)
// box. Two samples closer than 0.05 m count as the same placement.
float item_scale(const layout::Item& item);
float uniqueness_distance(const layout::Item& item);
// Steps 0.25 m down to 0.02 m and 5 degrees down to 1 degree.
DescentConfig first_refinement(const layout::Item& item);
// Steps 0.01 m down to 0.001 m and 0.5 degree down to 0.05 degree.
DescentConfig final_refinement(const layout::Item& item);

// Nothing only when the shortlist stays empty: no sampler could be made and no current
// placement was offered, or every sample was refused. `stop` is asked every few samples and
// before every descent step: an item of many vertices costs milliseconds per evaluation, and
// a search a second or more. A stopped search answers the best it has met so far.
inline constexpr std::uint64_t kSamplesBetweenStopChecks = 8;

template <eval::SampleEvaluator Evaluator>
std::optional<eval::EvaluatedSample> search_placement(
    const layout::Item& item, const std::optional<CurrentPlacement>& current,
    Evaluator& evaluator, const SampleConfig& counts, const geometry::Rect& container_box,
    Xoshiro256PlusPlus& generator, const StopCheck& stop = {}) {
  SampleShortlist shortlist(counts.n_coord_descents, uniqueness_distance(item));

  std::optional<UniformSampler> focussed;
  if (current) {
    shortlist.offer({current->dt, evaluator.evaluate(current->dt, eval::SampleEval::refused())});
    focussed = UniformSampler::create(current->bbox, item, container_box);
  }
  const std::optional<UniformSampler> whole = UniformSampler::create(container_box, item, container_box);

  bool stopped = false;
  const auto draw = [&](const UniformSampler& sampler, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count && !stopped; ++i) {
      if (i % kSamplesBetweenStopChecks == kSamplesBetweenStopChecks - 1 && stop_requested(stop)) {
        stopped = true;
        break;
      }
      const geometry::DTransformation dt = sampler.sample(generator);
      shortlist.offer({dt, evaluator.evaluate(dt, shortlist.bound())});
    }
  };
  if (focussed) draw(*focussed, counts.n_focussed_samples);
  if (whole) draw(*whole, counts.n_container_samples);

  const DescentConfig first = first_refinement(item);
  const std::vector<eval::EvaluatedSample> candidates = shortlist.entries();
  for (const eval::EvaluatedSample& candidate : candidates) {
    if (stopped || stop_requested(stop)) break;
    shortlist.offer(coord_descent(candidate, evaluator, first, generator, stop));
  }

  if (shortlist.empty()) return std::nullopt;
  if (stopped || stop_requested(stop)) return shortlist.entries().front();
  return coord_descent(shortlist.entries().front(), evaluator, final_refinement(item), generator, stop);
}

}  // namespace tivver::sample
