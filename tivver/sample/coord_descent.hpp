#pragma once
// Refinement of one sample by a randomised pattern search: two opposite moves along one axis
// at a time (x, y, a diagonal, or the rotation), walking to the better one when it improves;
// an axis that pays off keeps its axis and grows its step, one that does not shrinks it and
// a new axis is drawn, until every step is below its minimum, or until `stop` fires (asked
// before every step). Works with any evaluator.

#include <cstdint>

#include "tivver/eval/sample_eval.hpp"
#include "tivver/eval/sample_evaluator.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/util/rng.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::sample {

struct DescentConfig {
  float translation_step = 0.0f;      // initial x and y step
  float translation_step_min = 0.0f;  // the descent goes on while the x or y step is at least this
  float rotation_step = 0.0f;         // radians
  float rotation_step_min = 0.0f;     // with `rotate`, also goes on while the rotation step is this
  bool rotate = false;                // whether the rotation axis is used at all
};

enum class DescentAxis : std::uint8_t { x, y, diagonal, anti_diagonal, rotation };

struct DescentState {
  eval::EvaluatedSample current;
  float x_step = 0.0f;
  float y_step = 0.0f;
  float rotation_step = 0.0f;
  DescentAxis axis = DescentAxis::x;
};

// Uniform over x, y and the two diagonals; with `rotate`, the rotation takes two of six draws.
DescentAxis draw_axis(Xoshiro256PlusPlus& generator, bool rotate);

DescentState descent_start(const eval::EvaluatedSample& start, const DescentConfig& config,
                           Xoshiro256PlusPlus& generator);

bool descent_continues(const DescentState& state, const DescentConfig& config);

// The two candidates of the current axis, first the one in the positive direction.
struct DescentCandidates {
  geometry::DTransformation first;
  geometry::DTransformation second;
};
DescentCandidates descent_candidates(const DescentState& state);

// Whether the taken candidate replaces the current sample and whether the move counts as a
// success (a strict improvement, or the first non-refused sample). A candidate as good as the
// current one is taken but is a failure, so the sample drifts across plateaus while the steps
// still shrink.
struct DescentVerdict {
  bool take = false;
  bool success = false;
};
DescentVerdict judge_candidate(const eval::SampleEval& current, const eval::SampleEval& candidate);

// Applies the verdict: moves the sample, scales the axis's step by 1.1 or 0.5 (each diagonal
// step by the square root), and draws a new axis after a failure.
void descent_apply(DescentState& state, const eval::EvaluatedSample& candidate,
                   const DescentVerdict& verdict, const DescentConfig& config,
                   Xoshiro256PlusPlus& generator);

// One iteration: both candidates evaluated against the current evaluation, the better taken
// (the first on a tie) and judged.
template <eval::SampleEvaluator Evaluator>
void descent_step(DescentState& state, Evaluator& evaluator, const DescentConfig& config,
                  Xoshiro256PlusPlus& generator) {
  const DescentCandidates candidates = descent_candidates(state);
  const eval::SampleEval first = evaluator.evaluate(candidates.first, state.current.eval);
  const eval::SampleEval second = evaluator.evaluate(candidates.second, state.current.eval);
  const eval::EvaluatedSample taken = eval::is_better(second, first)
                                          ? eval::EvaluatedSample{candidates.second, second}
                                          : eval::EvaluatedSample{candidates.first, first};
  descent_apply(state, taken, judge_candidate(state.current.eval, taken.eval), config, generator);
}

template <eval::SampleEvaluator Evaluator>
eval::EvaluatedSample coord_descent(const eval::EvaluatedSample& start, Evaluator& evaluator,
                                    const DescentConfig& config, Xoshiro256PlusPlus& generator,
                                    const StopCheck& stop = {}) {
  DescentState state = descent_start(start, config, generator);
  while (descent_continues(state, config) && !stop_requested(stop)) {
    descent_step(state, evaluator, config, generator);
  }
  return state.current;
}

}  // namespace tivver::sample
