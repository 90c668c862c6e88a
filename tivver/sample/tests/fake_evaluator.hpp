#pragma once
// An evaluator whose judgements a test writes as a function of the sample; it records every
// sample and bound it was asked about.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tivver/eval/sample_eval.hpp"
#include "tivver/geometry/transformation.hpp"

namespace tivver::sample::testing {

struct FakeEvaluator {
  using Judge = std::function<eval::SampleEval(const geometry::DTransformation&)>;
  explicit FakeEvaluator(Judge j) : judge(std::move(j)) {}

  Judge judge;
  std::vector<geometry::DTransformation> samples;
  std::vector<eval::SampleEval> bounds;

  eval::SampleEval evaluate(const geometry::DTransformation& sample, const eval::SampleEval& bound) {
    samples.push_back(sample);
    bounds.push_back(bound);
    return judge(sample);
  }
  std::uint64_t eval_count() const { return samples.size(); }
};

}  // namespace tivver::sample::testing
