/*
 * Runs the whole placement search, mostly against fake evaluators that record each sample and
 * bound in the order asked. That record lets the tests check the sequence: the current placement,
 * then the focussed samples, then the container samples, then the descents. The last test uses the
 * real evaluator on items that are too tall for the strip in some or all orientations. Each search
 * gets a freshly seeded generator, because the draws depend on the generator's state.
 */
#include "tivver/sample/search_placement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "../../quantify/tests/placement_fixtures.hpp"
#include "fake_evaluator.hpp"
#include "tivver/eval/lbf_evaluator.hpp"

namespace tivver::sample {
namespace {

using eval::SampleEval;
using eval::SampleEvalKind;
using testing::FakeEvaluator;
using tivver::testing::angles;
using tivver::testing::box_item;
using tivver::testing::continuous;

const geometry::Rect kContainer{0, 0, 20, 10};
// In order: 50 container samples, 25 focussed samples and a shortlist of 3.
constexpr SampleConfig kCounts{50, 25, 3};

// Better towards the bottom left; refused where a 4 x 2 box would leave the container.
FakeEvaluator bottom_left() {
  return FakeEvaluator{[](const geometry::DTransformation& dt) {
    const geometry::Point t = dt.translation;
    if (t.x < 2 || t.x > 18 || t.y < 1 || t.y > 9) return SampleEval::refused();
    // A unit of x costs ten times a unit of y. The lowest loss the container allows is at (2, 1),
    // where it is 10 * 2 + 1 = 21.
    return SampleEval::clear(10 * t.x + t.y);
  }};
}

TEST(SearchPlacement, FindsTheBestCornerAndRepeatsWithTheSeed) {
  const layout::Item item = box_item(0, 4, 2);
  // The generator and the evaluator are rebuilt on each run, so the seed is the only thing that
  // differs between runs.
  auto run = [&](std::uint64_t seed) {
    auto generator = Xoshiro256PlusPlus::from_seed(seed);
    FakeEvaluator evaluator = bottom_left();
    return search_placement(item, std::nullopt, evaluator, kCounts, kContainer, generator);
  };
  const auto result = run(1);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->eval.kind, SampleEvalKind::clear);
  // The reference point's best place is (2, 1); the fine descent ends within its last steps.
  EXPECT_NEAR(result->dt.translation.x, 2, 0.05);
  // With m = 2 the fine steps start at 0.02 and end below 0.002, so 0.05 leaves a margin of a few
  // of the largest ones.
  EXPECT_NEAR(result->dt.translation.y, 1, 0.05);
  const auto again = run(1);
  EXPECT_EQ(again->dt, result->dt);
  EXPECT_NE(run(2)->dt, result->dt);
}

TEST(SearchPlacement, SamplesTheContainerThenRefines) {
  const layout::Item item = box_item(0, 4, 2);
  auto generator = Xoshiro256PlusPlus::from_seed(3);
  FakeEvaluator evaluator = bottom_left();
  search_placement(item, std::nullopt, evaluator, kCounts, kContainer, generator);
  // No current placement: only the container samples come before the refinements.
  ASSERT_GT(evaluator.samples.size(), 50u);
  // The upper limits are exclusive, as the sampler draws from half-open ranges. The assertion
  // above keeps the indexing within the recorded samples.
  for (std::size_t i = 0; i < 50; ++i) {
    const auto& t = evaluator.samples[i].translation;
    EXPECT_TRUE(t.x >= 2 && t.x < 18 && t.y >= 1 && t.y < 9) << i;
  }
  // The first container sample has no bound; once three are kept, the third is the bound.
  EXPECT_EQ(evaluator.bounds[0].kind, SampleEvalKind::refused);
  // The sampling window matches the region the evaluator accepts, so no container sample is
  // refused. Samples count as distinct from 0.05 * 2 = 0.1 apart, and three such have been met by
  // the fiftieth.
  EXPECT_EQ(evaluator.bounds[49].kind, SampleEvalKind::clear);
}

// A stop cuts the sampling and the descents short; the search answers the best sample met.
TEST(SearchPlacement, AStopEndsTheSearchWithTheBestSoFar) {
  const layout::Item item = box_item(0, 4, 2);
  auto generator = Xoshiro256PlusPlus::from_seed(3);
  FakeEvaluator evaluator = bottom_left();
  const std::size_t stop_after = 20;
  // The stop counts evaluations rather than time, which makes the test repeatable. Sampling asks
  // it before samples 8, 16 and 24; at the third question 23 samples exist, which is at least 20,
  // so the search ends there without any descent.
  const StopCheck stop = [&] { return evaluator.samples.size() >= stop_after; };
  const auto result = search_placement(item, std::nullopt, evaluator, kCounts, kContainer, generator, stop);
  ASSERT_TRUE(result);
  EXPECT_LT(evaluator.samples.size(), stop_after + kSamplesBetweenStopChecks);
  EXPECT_EQ(result->eval.kind, SampleEvalKind::clear);
}

TEST(SearchPlacement, OrientationsStayWithinWhatTheItemAllows) {
  struct Case {
    const char* name;
    layout::AllowedOrientations orientations;
  };
  const float half_pi = std::numbers::pi_v<float> / 2;
  const Case cases[] = {{"fixed", {}}, {"listed", angles({half_pi, 0.5f})}, {"continuous", continuous()}};
  for (const Case& c : cases) {
    const layout::Item item = box_item(0, 4, 2, c.orientations);
    auto generator = Xoshiro256PlusPlus::from_seed(11);
    FakeEvaluator evaluator = bottom_left();
    const auto result = search_placement(item, std::nullopt, evaluator, kCounts, kContainer, generator);
    ASSERT_TRUE(result) << c.name;
    // These are the angles the sampler draws from. They are passed on unchanged, so the comparison
    // below can be exact.
    const std::vector<float> allowed = sample_angles(c.orientations);
    const auto is_allowed = [&](float angle) {
      return std::find(allowed.begin(), allowed.end(), angle) != allowed.end();
    };
    // The samples use the sampling angles only; with rotation off so does everything else.
    for (std::size_t i = 0; i < 50; ++i) EXPECT_TRUE(is_allowed(evaluator.samples[i].rotation)) << c.name;
    const bool rotates = c.orientations.kind == layout::AllowedOrientations::Kind::continuous;
    const bool all_allowed = std::all_of(evaluator.samples.begin(), evaluator.samples.end(),
                                         [&](const auto& dt) { return is_allowed(dt.rotation); });
    // The equality demands something of both sides: fixed and listed items never leave their
    // angles, while a continuous item must have been tried at an angle outside the sampling set
    // during its descents.
    EXPECT_EQ(all_allowed, !rotates) << c.name;
  }
}

TEST(SearchPlacement, CurrentPlacementComesFirstAndStaysWhenNothingBeatsIt) {
  const layout::Item item = box_item(0, 4, 2);
  const geometry::DTransformation current{0, {10, 5}};
  // Only the exact current placement scores 1 and anything else scores 5, so no sample and no
  // descent candidate can replace it.
  FakeEvaluator evaluator{[&](const geometry::DTransformation& dt) {
    return dt == current ? SampleEval::colliding(1) : SampleEval::colliding(5);
  }};
  auto generator = Xoshiro256PlusPlus::from_seed(4);
  // The box is the 4 x 2 shape centred on (10, 5), given as its low corner and then its high
  // corner.
  const auto result = search_placement(item, CurrentPlacement{current, {8, 4, 12, 6}}, evaluator,
                                       kCounts, kContainer, generator);
  ASSERT_TRUE(result);
  EXPECT_EQ(evaluator.samples[0], current);
  EXPECT_EQ(evaluator.bounds[0].kind, SampleEvalKind::refused);
  // The focussed samples come next, inside the current box.
  for (std::size_t i = 1; i <= 25; ++i) {
    // Index 0 is the current placement, so the 25 focussed samples are at indices 1 to 25.
    const auto& t = evaluator.samples[i].translation;
    EXPECT_TRUE(t.x >= 8 && t.x < 12 && t.y >= 4 && t.y < 6) << i;
  }
  EXPECT_EQ(result->dt, current);
  EXPECT_EQ(result->eval.loss, 1.0f);
}

TEST(SearchPlacement, AnItemTallerThanTheStripFindsNothing) {
  // Turned a quarter, the 3 x 12 box is only 3 high and fits below the container's height of 10.
  layout::SPProblem problem(tivver::testing::instance({{box_item(0, 3, 12, continuous()), 1}},
                                                      tivver::testing::strip(10, 20)));
  eval::LbfEvaluator evaluator(problem.layout(), problem.instance().item(0));
  auto generator = Xoshiro256PlusPlus::from_seed(1);
  // A 3 x 12 box turned a quarter fits; a 12 x 12 one fits in no orientation.
  EXPECT_TRUE(search_placement(problem.instance().item(0), std::nullopt, evaluator, kCounts,
                               kContainer, generator));
  layout::SPProblem square(tivver::testing::instance({{box_item(0, 12, 12, continuous()), 1}},
                                                     tivver::testing::strip(10, 20)));
  eval::LbfEvaluator square_evaluator(square.layout(), square.instance().item(0));
  EXPECT_FALSE(search_placement(square.instance().item(0), std::nullopt, square_evaluator, kCounts,
                                kContainer, generator));
  // Turning a 12 x 12 box never makes it lower than 12, so no sampler can be made. With no current
  // placement either, the search ends without a single evaluation.
  EXPECT_EQ(square_evaluator.eval_count(), 0u);
}

}  // namespace
}  // namespace tivver::sample
