/*
 * Checks the evaluator that scores a new placement for an item already in the layout, where
 * collisions are allowed but cost loss. The scene raises the tracker's weight for one pair through
 * a real overlap, then moves the item away, so that later samples meet a known weight. The tests
 * compare the returned kind and loss with the overlap proxies, and pass earlier results back in as
 * bounds to see what is refused.
 */
#include "tivver/eval/separation_evaluator.hpp"

#include <gtest/gtest.h>

#include "../../quantify/tests/placement_fixtures.hpp"
#include "tivver/quantify/overlap_proxy.hpp"

namespace tivver::eval {
namespace {

using layout::PlacedItemKey;
using quantify::ProxyForm;

std::vector<ProxyForm> available_forms() {
  std::vector<ProxyForm> forms{ProxyForm::scalar};
  if (quantify::avx2_supported()) forms.push_back(ProxyForm::avx2);
  return forms;
}

// 2 x 2 squares in a strip 10 high and 20 wide: the moving one at (3, 5), another at (8, 5)
// and a third at (15, 5), none touching; the tracker's weights raised by an earlier overlap
// of the moving item and the second.
struct Scene {
  layout::SPProblem problem{testing::instance({{testing::box_item(0, 2, 2), 10}},
                                              testing::strip(10, 20))};
  PlacedItemKey moving, second, third;
  quantify::CollisionTracker tracker;

  // The order matters. The moving item starts at x = 7.5, covering 6.5 to 8.5 against 7 to 9 for
  // the second, so the tracker sees an overlap and the two rounds raise that pair's weight. Only
  // then does the item go to its free place.
  Scene() {
    moving = problem.place_item(0, {0, {7.5f, 5}});
    second = problem.place_item(0, {0, {8, 5}});
    third = problem.place_item(0, {0, {15, 5}});
    tracker = quantify::CollisionTracker::from_layout(problem.layout());
    tracker.adjust_weights();
    tracker.adjust_weights();
    problem.remove_item(moving);
    const PlacedItemKey moved = problem.place_item(0, {0, {3, 5}});
    // Placing the item again yields another key, so the tracker needs both the old and the new one
    // to carry the raised weights over. The member is updated last because the old key is still
    // needed here.
    tracker.follow_item_move(problem.layout(), moving, moved);
    moving = moved;
  }

  float pair_weight(PlacedItemKey other) const {
    return tracker.pair_entry(tracker.index_of(moving), tracker.index_of(other)).weight;
  }
  const geometry::SimplePolygon& shape(PlacedItemKey key) const {
    return *problem.layout().placed_item(key).shape;
  }
  // Gives the outline a sample would have without changing the layout, so a test can work out the
  // expected overlap on its own.
  geometry::SimplePolygon moving_shape_at(const geometry::DTransformation& dt) const {
    return geometry::transform_clone(*problem.instance().item(0).shape_cd,
                                     geometry::transformation_from_dt(dt));
  }
};

TEST(SeparationEvaluator, OwnPlacementIsClear) {
  const Scene s;
  for (ProxyForm form : available_forms()) {
    SeparationEvaluator evaluator(s.problem, s.tracker, s.moving, form);
    // The sample lies exactly on the item's own placement: it comes out clear only if the item is
    // not counted as a hazard to itself.
    const SampleEval eval = evaluator.evaluate({0, {3, 5}}, SampleEval::refused());
    EXPECT_EQ(eval.kind, SampleEvalKind::clear);
    EXPECT_EQ(eval.loss, 0.0f);
    // Elsewhere in free space too.
    EXPECT_EQ(evaluator.evaluate({1.0f, {11.5f, 5}}, SampleEval::clear(0)).kind,
              SampleEvalKind::clear);
  }
}

TEST(SeparationEvaluator, CollisionsWeighByTheTrackersWeights) {
  const Scene s;
  ASSERT_GT(s.pair_weight(s.second), 1.0f);
  // The box covers x 6.2 to 8.2 and y 4.5 to 6.5, overlapping the second item (7 to 9, 4 to 6) and
  // nothing else. The whole loss is therefore one pair weight times one proxy.
  const geometry::DTransformation into_second{0, {7.2f, 5.5f}};
  const float expected = s.pair_weight(s.second) *
                         quantify::pole_overlap_proxy(s.shape(s.second), s.moving_shape_at(into_second));
  for (ProxyForm form : available_forms()) {
    SeparationEvaluator evaluator(s.problem, s.tracker, s.moving, form);
    const SampleEval eval = evaluator.evaluate(into_second, SampleEval::refused());
    EXPECT_EQ(eval.kind, SampleEvalKind::colliding);
    EXPECT_NEAR(eval.loss, expected, 1e-6f * expected);
    if (form == ProxyForm::scalar) {
      EXPECT_EQ(eval.loss, expected);
    }
  }
}

TEST(SeparationEvaluator, ExteriorAndItemsAddUp) {
  const Scene s;
  // Across the right side of the strip and into the third item.
  const geometry::DTransformation dt{0, {16.5f, 5}};
  SeparationEvaluator alone(s.problem, s.tracker, s.moving, ProxyForm::scalar);
  const geometry::SimplePolygon shape = s.moving_shape_at({0, {19.5f, 5}});
  // At x = 19.5 the box covers 18.5 to 20.5, past the right side at 20 and clear of the third
  // item, which ends at 16. The expected loss is the bare exterior proxy, which corresponds to an
  // exterior weight of 1.
  const SampleEval outside = alone.evaluate({0, {19.5f, 5}}, SampleEval::refused());
  EXPECT_EQ(outside.kind, SampleEvalKind::colliding);
  EXPECT_EQ(outside.loss,
            quantify::exterior_overlap_proxy(shape, s.problem.layout().container().outer_cd->bbox()));
  const SampleEval into_third = alone.evaluate(dt, SampleEval::refused());
  EXPECT_EQ(into_third.kind, SampleEvalKind::colliding);
  const SampleEval both = alone.evaluate({0, {17.5f, 9.5f}}, SampleEval::refused());
  EXPECT_EQ(both.kind, SampleEvalKind::colliding);
  EXPECT_GT(both.loss, 0.0f);
}

TEST(SeparationEvaluator, BoundsRefuseWhatIsWorse) {
  const Scene s;
  const geometry::DTransformation into_second{0, {7.2f, 5.5f}};
  for (ProxyForm form : available_forms()) {
    // One evaluator serves all the calls below, so a refusal under a tight bound must leave
    // nothing behind that changes the next result.
    SeparationEvaluator evaluator(s.problem, s.tracker, s.moving, form);
    // A refused bound is the worst possible value and limits nothing, so this call yields the full
    // loss that the later bounds are built from.
    const SampleEval loss = evaluator.evaluate(into_second, SampleEval::refused());
    ASSERT_EQ(loss.kind, SampleEvalKind::colliding);
    // A clear bound leaves no room for any collision.
    EXPECT_EQ(evaluator.evaluate(into_second, SampleEval::clear(0)).kind, SampleEvalKind::refused);
    EXPECT_EQ(evaluator.evaluate({0, {19.5f, 5}}, SampleEval::clear(0)).kind,
              SampleEvalKind::refused);
    // Exactly the bound is still colliding; a little less refuses.
    const SampleEval at_bound = evaluator.evaluate(into_second, loss);
    EXPECT_EQ(at_bound.kind, SampleEvalKind::colliding);
    EXPECT_EQ(at_bound.loss, loss.loss);
    // A factor of 0.999 lies far outside the tolerance of a few floats, so the loss is plainly
    // above the bound.
    EXPECT_EQ(evaluator.evaluate(into_second, SampleEval::colliding(loss.loss * 0.999f)).kind,
              SampleEvalKind::refused);
    EXPECT_EQ(evaluator.evaluate(into_second, SampleEval::colliding(loss.loss * 1.001f)).kind,
              SampleEvalKind::colliding);
  }
}

TEST(SeparationEvaluator, CountsEveryEvaluation) {
  const Scene s;
  SeparationEvaluator evaluator(s.problem, s.tracker, s.moving);
  EXPECT_EQ(evaluator.eval_count(), 0u);
  evaluator.evaluate({0, {3, 5}}, SampleEval::refused());
  // An evaluation that is cut short still counts, so the total is 3 and not 2.
  evaluator.evaluate({0, {8, 5}}, SampleEval::clear(0));  // stops on the first fail-fast pole
  evaluator.evaluate({0, {8, 5}}, SampleEval::refused());
  EXPECT_EQ(evaluator.eval_count(), 3u);
  EXPECT_EQ(evaluator.key(), s.moving);
}

}  // namespace
}  // namespace tivver::eval
