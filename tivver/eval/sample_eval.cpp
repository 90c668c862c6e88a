/*
 * Orders sample judgements by kind first and consults the loss only when the kinds match.
 */
#include "tivver/eval/sample_eval.hpp"

#include <cmath>

#include "tivver/geometry/approx.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::eval {

bool losses_equal(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) fatal_error("sample loss is NaN");
  return geometry::approx_eq(a, b);
}

std::weak_ordering compare(const SampleEval& a, const SampleEval& b) {
  // Enumerator order decides: clear with loss 9 still beats colliding with loss 0.1, so reordering
  // SampleEvalKind changes every ranking.
  if (a.kind != b.kind) return a.kind <=> b.kind;
  if (a.kind == SampleEvalKind::refused || losses_equal(a.loss, b.loss)) {
    return std::weak_ordering::equivalent;
  }
  return a.loss < b.loss ? std::weak_ordering::less : std::weak_ordering::greater;
}

}  // namespace tivver::eval
