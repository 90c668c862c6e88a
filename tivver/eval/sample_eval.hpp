#pragma once
// How a candidate placement (a sample) of one item is judged, and the one order in which
// samples are compared and sorted everywhere: clear before colliding before refused, and
// within a kind by loss, with a tolerance so that rounding noise does not pick a winner.

#include <compare>
#include <cstdint>

#include "tivver/geometry/transformation.hpp"

namespace tivver::eval {

enum class SampleEvalKind : std::uint32_t {
  clear,      // no collision; the loss is the evaluator's score of the position
  colliding,  // the loss is the weighted collision loss
  refused,    // infeasible, or worse than the bound; as a bound: no bound at all
};

struct SampleEval {
  SampleEvalKind kind = SampleEvalKind::refused;
  float loss = 0.0f;  // meaningless when refused

  static constexpr SampleEval clear(float loss) { return {SampleEvalKind::clear, loss}; }
  static constexpr SampleEval colliding(float loss) { return {SampleEvalKind::colliding, loss}; }
  static constexpr SampleEval refused() { return {SampleEvalKind::refused, 0.0f}; }
};

// Losses bit-equal, within 2^-23, or at most 4 representable floats apart count as equal.
// A NaN loss is a broken invariant (fatal).
bool losses_equal(float a, float b);

// Smaller is better. Two refused values are equivalent; the tolerance makes "equivalent" not
// transitive, which no caller relies on.
std::weak_ordering compare(const SampleEval& a, const SampleEval& b);

inline bool is_better(const SampleEval& a, const SampleEval& b) {
  return compare(a, b) == std::weak_ordering::less;
}

// A candidate placement with its judgement: what searches keep and sort.
struct EvaluatedSample {
  geometry::DTransformation dt;
  SampleEval eval;
};

}  // namespace tivver::eval
