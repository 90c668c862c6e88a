/*
 * Pins down the coordinate descent with evaluators written as plain functions of the placement, so
 * each expected move and step size can be worked out by hand. The first test checks the verdict on
 * a single candidate; the others build a state with descent_start and advance it step by step, or
 * run coord_descent to its end. A start carries its own evaluation, which the descent compares
 * against, so a test whose start must agree with the evaluator computes the same loss for it.
 * Seeds are fixed, but the drawn axis is not assumed: expectations branch on it.
 */
#include "tivver/sample/coord_descent.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_evaluator.hpp"
#include "tivver/sample/search_placement.hpp"
#include "../../quantify/tests/placement_fixtures.hpp"

namespace tivver::sample {
namespace {

using eval::EvaluatedSample;
using eval::SampleEval;
using eval::SampleEvalKind;
using testing::FakeEvaluator;

constexpr float kDegree = 0.017453292f;

// Taking a candidate and succeeding are separate answers: an equal candidate is taken, so the
// descent can drift across a plateau, yet it is no success. The kind decides before the loss does,
// which is why clear(50) beats colliding(0.1) and colliding(0.0001) loses to clear(5).
TEST(CoordDescent, JudgesCandidatesByTheTable) {
  const SampleEval refused = SampleEval::refused();
  struct Case {
    const char* name;
    SampleEval current, candidate;
    bool take, success;
  };
  const Case cases[] = {
      {"refused after refused", refused, refused, true, false},
      {"refused after a value", SampleEval::colliding(1), refused, false, false},
      {"colliding after clear", SampleEval::clear(5), SampleEval::colliding(0.0001f), false, false},
      {"first value after refused", refused, SampleEval::colliding(9), true, true},
      {"clear after colliding", SampleEval::colliding(0.1f), SampleEval::clear(50), true, true},
      {"equal within tolerance", SampleEval::colliding(1), SampleEval::colliding(1.0000001f), true, false},
      {"smaller", SampleEval::clear(2), SampleEval::clear(1), true, true},
      {"larger", SampleEval::clear(1), SampleEval::clear(2), false, false},
  };
  for (const Case& c : cases) {
    const DescentVerdict verdict = judge_candidate(c.current, c.candidate);
    EXPECT_EQ(verdict.take, c.take) << c.name;
    EXPECT_EQ(verdict.success, c.success) << c.name;
  }
}

// No candidate beats the start: every step shrinks until all are below their minimum.
TEST(CoordDescent, UnimprovableDescentHalvesItsStepsFourAndThreeTimes) {
  // The shorter side of the 8 x 4 box gives m = 4, so the translation steps go 1, 0.5, 0.25,
  // 0.125, 0.0625 and end below the minimum of 0.08.
  const layout::Item item = tivver::testing::box_item(0, 8, 4, tivver::testing::continuous());
  const DescentConfig config = first_refinement(item);  // m = 4
  const float m = 4.0f;
  ASSERT_TRUE(config.rotate);
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    auto generator = Xoshiro256PlusPlus::from_seed(seed);
    // A colliding answer never beats the clear start, so each step fails whatever its axis.
    FakeEvaluator evaluator{[](const geometry::DTransformation&) { return SampleEval::colliding(1); }};
    const EvaluatedSample start{{0.3f, {5, 5}}, SampleEval::clear(0)};
    DescentState state = descent_start(start, config, generator);
    while (descent_continues(state, config)) descent_step(state, evaluator, config, generator);

    EXPECT_EQ(state.current.dt, start.dt);
    // Four halvings of 0.25 m give 0.015625 m, the first value below 0.02 m (a diagonal
    // failure shrinks both steps by the square root of one half).
    EXPECT_LE(state.x_step, 0.015625f * m * 1.000001f) << seed;
    // The factor just above 1 leaves room for the rounding of repeated square roots.
    EXPECT_LE(state.y_step, 0.015625f * m * 1.000001f) << seed;
    // Three halvings of 5 degrees give 0.625 degree, below 1.
    EXPECT_LE(state.rotation_step, 0.625f * kDegree * 1.000001f) << seed;
    EXPECT_EQ(evaluator.eval_count() % 2, 0u);
    // Each step evaluates two candidates. A diagonal failure takes half a halving off x and half
    // off y, so diagonals save nothing: x and y need at least 4 + 4 failures together and rotation
    // 3, which makes 11 steps and 22 evaluations.
    EXPECT_GE(evaluator.eval_count(), 2u * (4 + 4 + 3));
  }
}

TEST(CoordDescent, WithoutRotationTheAngleNeverChanges) {
  // A rotation step of a whole radian is configured, so it is the false flag alone that keeps the
  // angle still.
  const DescentConfig config{1.0f, 0.01f, 1.0f, 0.001f, false};
  auto generator = Xoshiro256PlusPlus::from_seed(3);
  // Improves towards (7, -2) all the way.
  FakeEvaluator evaluator{[](const geometry::DTransformation& dt) {
    return SampleEval::clear(std::hypot(dt.translation.x - 7, dt.translation.y + 2));
  }};
  const EvaluatedSample result =
      coord_descent({{1.25f, {0, 0}}, SampleEval::clear(std::hypot(7.0f, 2.0f))}, evaluator, config,
                    generator);
  // Checking the recorded samples as well as the result also catches a turn that was tried and
  // then rejected.
  for (const auto& dt : evaluator.samples) EXPECT_EQ(dt.rotation, 1.25f);
  // The tolerance is five times the smallest translation step of 0.01.
  EXPECT_NEAR(result.dt.translation.x, 7, 0.05);
  EXPECT_NEAR(result.dt.translation.y, -2, 0.05);
  EXPECT_EQ(result.dt.rotation, 1.25f);
}

TEST(CoordDescent, EqualCandidatesMoveToTheFirstAndShrink) {
  const DescentConfig config{1.0f, 0.1f, 1.0f, 0.1f, false};
  auto generator = Xoshiro256PlusPlus::from_seed(4);
  FakeEvaluator evaluator{[](const geometry::DTransformation&) { return SampleEval::colliding(2); }};
  DescentState state = descent_start({{0, {0, 0}}, SampleEval::colliding(2)}, config, generator);
  // The candidates and the axis are read before the step, because the step moves the current
  // placement, shrinks the step sizes and may draw another axis.
  const DescentCandidates candidates = descent_candidates(state);
  const DescentAxis axis = state.axis;
  descent_step(state, evaluator, config, generator);
  EXPECT_EQ(state.current.dt, candidates.first);
  EXPECT_EQ(evaluator.bounds[0].loss, 2.0f);  // bounded by the current evaluation
  const bool diagonal = axis == DescentAxis::diagonal || axis == DescentAxis::anti_diagonal;
  // A failure along x halves the x step, one along either diagonal multiplies it by about 0.707,
  // and one along y leaves it at 1.
  const float expected_x = axis == DescentAxis::x ? 0.5f : diagonal ? std::sqrt(0.5f) : 1.0f;
  EXPECT_FLOAT_EQ(state.x_step, expected_x);
}

TEST(CoordDescent, SuccessGrowsTheStepAndKeepsTheAxis) {
  const DescentConfig config{1.0f, 0.1f, 1.0f, 0.1f, false};
  auto generator = Xoshiro256PlusPlus::from_seed(8);
  FakeEvaluator evaluator{[](const geometry::DTransformation& dt) {
    return SampleEval::clear(-dt.translation.x - dt.translation.y);  // better up and right
  }};
  // An anti-diagonal move changes x and y by opposite amounts, which cancel in -x - y and improve
  // nothing, so that axis is drawn again before the step. On each remaining axis one of the two
  // directions lowers the loss.
  DescentState state = descent_start({{0, {0, 0}}, SampleEval::clear(0)}, config, generator);
  while (state.axis == DescentAxis::anti_diagonal) state.axis = draw_axis(generator, false);
  const DescentAxis axis = state.axis;
  descent_step(state, evaluator, config, generator);
  EXPECT_EQ(state.axis, axis);
  EXPECT_LT(state.current.eval.loss, 0.0f);
  // A diagonal success shares the growth of 1.1 between both steps, about 1.049 each, as a
  // diagonal failure shares the halving.
  const float grown = axis == DescentAxis::diagonal ? std::sqrt(1.1f) : 1.1f;
  EXPECT_FLOAT_EQ(axis == DescentAxis::y ? state.y_step : state.x_step, grown);
}

TEST(CoordDescent, ClearIsNeverTradedForColliding) {
  const DescentConfig config{1.0f, 0.01f, 0.1f, 0.01f, true};
  auto generator = Xoshiro256PlusPlus::from_seed(5);
  // The losses point the other way, 0 against a million, so only the kind can hold the descent at
  // its start.
  FakeEvaluator evaluator{[](const geometry::DTransformation&) { return SampleEval::colliding(0); }};
  const EvaluatedSample result =
      coord_descent({{0, {3, 3}}, SampleEval::clear(1e6f)}, evaluator, config, generator);
  EXPECT_EQ(result.eval.kind, SampleEvalKind::clear);
  EXPECT_EQ(result.dt, (geometry::DTransformation{0, {3, 3}}));
}

TEST(CoordDescent, AxisDrawsFavourRotationWhenItIsOn) {
  auto generator = Xoshiro256PlusPlus::from_seed(6);
  std::array<int, 5> counts{};
  // The counts are indexed by the enumerators' values with rotation at 4, so reordering
  // DescentAxis breaks this test. Rotation is drawn one time in three and each other axis one in
  // six: 2000 and 1000 of 6000.
  for (int i = 0; i < 6000; ++i) ++counts[static_cast<std::size_t>(draw_axis(generator, true))];
  EXPECT_NEAR(counts[4], 2000, 150);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(counts[k], 1000, 120);
  for (int i = 0; i < 1000; ++i) EXPECT_NE(draw_axis(generator, false), DescentAxis::rotation);
}

}  // namespace
}  // namespace tivver::sample
