/*
 * Checks the evaluator that scores collision-free placements by how far left and down they lie,
 * and refuses those that hit a placed item or leave the strip. Each test evaluates samples of a 2
 * x 2 box against a layout that already holds one such box.
 */
#include "tivver/eval/lbf_evaluator.hpp"

#include <gtest/gtest.h>

#include "../../quantify/tests/placement_fixtures.hpp"

namespace tivver::eval {
namespace {

struct Scene {
  layout::SPProblem problem{testing::instance({{testing::box_item(0, 2, 2), 10}},
                                              testing::strip(10, 20))};
  Scene() { problem.place_item(0, {0, {10, 5}}); }
  const layout::Item& item() const { return problem.instance().item(0); }
};

TEST(LbfEvaluator, ScoresLeftTenTimesMoreThanDown) {
  const Scene s;
  LbfEvaluator evaluator(s.problem.layout(), s.item());
  const SampleEval at = evaluator.evaluate({0, {3, 4}}, SampleEval::refused());
  ASSERT_EQ(at.kind, SampleEvalKind::clear);
  // Box corner (4, 5), pole of inaccessibility (3, 4).
  EXPECT_FLOAT_EQ(at.loss, 10 * (4 + 3) + (5 + 4));
  // Box corner and pole both move by d, so the loss changes by 10 * (1.5 + 1.5) = 30 sideways and
  // by 3 upwards. The bound clear(0) is better than either sample, yet the full loss is returned.
  const float d = 1.5f;
  EXPECT_FLOAT_EQ(evaluator.evaluate({0, {3 + d, 4}}, SampleEval::clear(0)).loss - at.loss, 20 * d);
  EXPECT_FLOAT_EQ(evaluator.evaluate({0, {3, 4 + d}}, SampleEval::clear(0)).loss - at.loss, 2 * d);
}

TEST(LbfEvaluator, RefusesCollisionsAndLeavingTheStrip) {
  const Scene s;
  LbfEvaluator evaluator(s.problem.layout(), s.item());
  struct Case {
    const char* name;
    geometry::DTransformation dt;
    SampleEvalKind expected;
  };
  // The placed box covers x 9 to 11 and y 4 to 6, and an unrotated box fits the strip with its
  // centre at x 1 to 19 and y 1 to 9. In the last case the half diagonal of about 1.41 reaches x =
  // 9.01; unrotated, the box would end at 8.6.
  const Case cases[] = {
      {"free", {0, {3, 4}}, SampleEvalKind::clear},
      {"free, rotated", {0.5f, {5, 5}}, SampleEvalKind::clear},
      {"a hair inside the bottom left corner", {0, {1.0001f, 1.0001f}}, SampleEvalKind::clear},
      {"a hair inside the top right corner", {0, {18.9999f, 8.9999f}}, SampleEvalKind::clear},
      {"across the left side by a hair", {0, {0.9999f, 5}}, SampleEvalKind::refused},
      {"across the top by a hair", {0, {5, 9.0001f}}, SampleEvalKind::refused},
      {"outside the strip", {0, {30, 5}}, SampleEvalKind::refused},
      {"deep in the placed item", {0, {10.1f, 5}}, SampleEvalKind::refused},
      {"overlapping the placed item's corner", {0, {8.1f, 3.1f}}, SampleEvalKind::refused},
      {"rotated into the placed item", {0.78f, {7.6f, 5}}, SampleEvalKind::refused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluator.evaluate(c.dt, SampleEval::refused()).kind, c.expected) << c.name;
  }
  // Refused samples count as evaluations too.
  EXPECT_EQ(evaluator.eval_count(), std::size(cases));
}

}  // namespace
}  // namespace tivver::eval
