/*
 * Checks how candidate placements of an item are judged: one evaluation gives a score for a clear
 * placement and nothing for a colliding one, the other totals a loss over the hazards met and may
 * stop early. Both take an unchanged reference shape and a working copy that is reused from call
 * to call. A small collector with unit losses makes the totals easy to predict, and its bound sets
 * where an evaluation is refused.
 */
#include "tivver/collision_detection/evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_shapes.hpp"

namespace tivver::collision_detection {
namespace {

using testing::engine;
using testing::item_hazard;
using testing::rectangle;
using testing::with_surrogate;

// Weighs every hazard 1 and stops once the loss passes the bound.
struct UnitLossCollector {
  HazardCollector entries;
  // Infinity means that no loss can pass the bound, so the evaluation runs through. Resetting
  // leaves this value alone, so a bound set by a test holds for the following calls.
  float bound = std::numeric_limits<float>::infinity();
  float running = 0;

  bool contains(HazardKey key) const { return entries.contains(key); }
  void insert(HazardKey key, const HazardEntity& entity) { entries.insert(key, entity); }
  // Answers true when the evaluation should stop. The comparison is strict: with bound 1, the
  // first hazard brings the loss to 1 and goes on, a second one stops it.
  bool report(HazardKey, const HazardEntity&) {
    running += 1.0f;
    return running > bound;
  }
  // The item's own hazard is entered as already collected, so that it is passed over as known and
  // adds no loss. The size therefore includes it, while the loss starts from 0.
  void reset(HazardKey own_key, const HazardEntity& own_entity) {
    entries.clear();
    entries.insert(own_key, own_entity);
    running = 0;
  }
  std::size_t size() const { return entries.size(); }
  float loss() const { return running; }
};
// Reports a mismatch with the required collector interface here, not deep inside a template.
static_assert(SampleCollector<UnitLossCollector>);

// A 2 x 2 square centred on the origin, as items are after import.
const geometry::SimplePolygon kItem = with_surrogate(rectangle(-1, -1, 1, 1));

TEST(PlacementTest, ClearPlacementScoresLeftFirstThenDown) {
  const CDE cde = engine(rectangle(0, 0, 10, 10));
  geometry::SimplePolygon working = kItem;
  const auto score = evaluate_placement(cde, kItem, working, {0, {3, 4}});
  ASSERT_TRUE(score.has_value());
  // Box maximum (4, 5), pole centre (3, 4).
  EXPECT_FLOAT_EQ(*score, 10 * (4 + 3) + (5 + 4));
  // One step to the right moves both the box maximum and the pole by 1, so the score of 79 grows
  // by 10 * 2 to 99. One step up adds just 1 + 1, giving 81.
  EXPECT_FLOAT_EQ(*evaluate_placement(cde, kItem, working, {0, {4, 4}}) - *score, 20);
  EXPECT_FLOAT_EQ(*evaluate_placement(cde, kItem, working, {0, {3, 5}}) - *score, 2);
}

TEST(PlacementTest, CollisionsWithItemsTheExteriorAndHolesAreRefused) {
  CDE cde = engine(rectangle(0, 0, 10, 10), {rectangle(6, 6, 9, 9)});
  cde.register_hazard(item_hazard(kItem, 0, {0, {2, 2}}));
  geometry::SimplePolygon working = kItem;
  struct Case {
    const char* name;
    geometry::DTransformation dt;
    bool clear;
  };
  // The item covers [1, 3] x [1, 3]. At x = 4.3 an unrotated square would begin at 3.3 and be
  // clear, but turned by 0.7 its corner reaches 1.41 to the left, to about 2.89, and cuts into the
  // item. Inside the hole no edges cross, so that case rests on containment.
  const Case cases[] = {
      {"deep in the item (fails fast)", {0, {2.2f, 2.1f}}, false},
      {"overlapping the item's corner", {0, {3.5f, 3.5f}}, false},
      {"rotated into the item", {0.7f, {4.3f, 2}}, false},
      {"beside the item", {0, {4.5f, 2}}, true},
      {"across the container's side", {0, {9.5f, 2}}, false},
      {"inside the hole", {0, {7.5f, 7.5f}}, false},
      {"outside everything", {0, {30, 30}}, false},
  };
  // The working shape is shared by all cases, so a result must not depend on the placement tried
  // before it.
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate_placement(cde, kItem, working, c.dt).has_value(), c.clear) << c.name;
  }
}

TEST(SampleEvaluation, OwnHazardNeverCounts) {
  CDE cde = engine(rectangle(0, 0, 10, 10));
  const Hazard own = item_hazard(kItem, 0, {0, {2, 2}});
  const HazardKey own_key = cde.register_hazard(own);
  const HazardKey other = cde.register_hazard(item_hazard(kItem, 1, {0, {5, 2}}));
  geometry::SimplePolygon working = kItem;
  UnitLossCollector collector;

  // Exactly the item's present place: the full overlap with itself must give a loss of 0.
  SampleVerdict verdict = evaluate_sample(cde, kItem, working, {0, {2, 2}}, own_key, own.entity, collector);
  EXPECT_EQ(verdict.kind, SampleVerdict::Kind::clear);
  EXPECT_EQ(verdict.loss, 0.0f);

  // The probe covers [3, 5] x [1, 3]: it touches its own hazard at x = 3 and overlaps the other
  // item, which begins at x = 4. Just the latter counts.
  verdict = evaluate_sample(cde, kItem, working, {0, {4, 2}}, own_key, own.entity, collector);
  EXPECT_EQ(verdict.kind, SampleVerdict::Kind::colliding);
  EXPECT_EQ(verdict.loss, 1.0f);
  EXPECT_TRUE(collector.contains(other));

  // Across the exterior and into the other item: two hazards.
  verdict = evaluate_sample(cde, kItem, working, {0, {5, 0.5f}}, own_key, own.entity, collector);
  EXPECT_EQ(verdict.kind, SampleVerdict::Kind::colliding);
  EXPECT_EQ(verdict.loss, 2.0f);

  collector.bound = 1.0f;  // a loss of exactly the bound is still colliding
  verdict = evaluate_sample(cde, kItem, working, {0, {4, 2}}, own_key, own.entity, collector);
  EXPECT_EQ(verdict.kind, SampleVerdict::Kind::colliding);
  // Now the first reported hazard, with loss 1, already passes the bound and ends the evaluation.
  collector.bound = 0.0f;
  verdict = evaluate_sample(cde, kItem, working, {0, {4, 2}}, own_key, own.entity, collector);
  EXPECT_EQ(verdict.kind, SampleVerdict::Kind::refused);
}

TEST(EvaluationDeathTest, NanRotationAndMissingSurrogateAreFatal) {
  const CDE cde = engine(rectangle(0, 0, 10, 10));
  geometry::SimplePolygon working = kItem;
  EXPECT_EXIT(evaluate_placement(cde, kItem, working, {std::nanf(""), {1, 1}}),
              ::testing::ExitedWithCode(101), "cos is NaN");
  // The placement at (3, 3) is clear in the empty container, so the missing surrogate is the sole
  // reason to fail.
  const geometry::SimplePolygon bare = rectangle(-1, -1, 1, 1);
  geometry::SimplePolygon bare_working = bare;
  EXPECT_EXIT(evaluate_placement(cde, bare, bare_working, {0, {3, 3}}),
              ::testing::ExitedWithCode(101), "surrogate not generated");
  UnitLossCollector collector;
  EXPECT_EXIT(evaluate_sample(cde, bare, bare_working, {0, {3, 3}}, cde.exterior_key(),
                              HazardEntity::exterior(), collector),
              ::testing::ExitedWithCode(101), "surrogate not generated");
}

}  // namespace
}  // namespace tivver::collision_detection
