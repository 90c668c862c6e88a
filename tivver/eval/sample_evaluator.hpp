#pragma once
// What the placement search and the coordinate descent need of an evaluator: the judgement of
// a sample against an upper bound (an evaluator may stop early once a sample is known to be
// worse than the bound, or ignore it), and the number of evaluations made so far.

#include <concepts>
#include <cstdint>

#include "tivver/eval/sample_eval.hpp"
#include "tivver/geometry/transformation.hpp"

namespace tivver::eval {

template <class E>
concept SampleEvaluator = requires(E& evaluator, const E& const_evaluator,
                                   const geometry::DTransformation& sample,
                                   const SampleEval& upper_bound) {
  { evaluator.evaluate(sample, upper_bound) } -> std::same_as<SampleEval>;
  { const_evaluator.eval_count() } -> std::convertible_to<std::uint64_t>;
};

}  // namespace tivver::eval
