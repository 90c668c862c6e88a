/*
 * Compares the tracker's pair and exterior tables with proxies computed straight from the placed
 * shapes. Most tests start from one scene of four squares, build a tracker from its layout, and
 * then reweight it, move an item or go back to an earlier copy's overlaps. A move changes the
 * problem first and tells the tracker afterwards, so the new item is already in the layout when
 * the tracker is given its key. Many comparisons are exact, so argument order and summation order
 * matter as well as the values.
 */
#include "tivver/quantify/collision_tracker.hpp"

#include <gtest/gtest.h>

#include "placement_fixtures.hpp"
#include "tivver/quantify/overlap_proxy.hpp"

namespace tivver::quantify {
namespace {

using layout::PlacedItemKey;
using layout::SPProblem;

// 2 x 2 squares in a strip 10 high and 20 wide.
SPProblem problem() {
  return SPProblem(testing::instance({{testing::box_item(0, 2, 2), 10}}, testing::strip(10, 20)));
}

struct Scene {
  // The call is qualified because the member of the same name hides the function inside the
  // struct.
  SPProblem problem = tivver::quantify::problem();
  PlacedItemKey a, b, c, d;
};

// a and b overlap, c is alone, d sticks out of the strip's right side.
Scene scene() {
  Scene s;
  // The squares are centred on their translation: a covers x 2 to 4 and b 3 to 5, so they share a
  // band 1 wide. d covers 18.5 to 20.5 and passes the strip's end at 20 by 0.5.
  s.a = s.problem.place_item(0, {0, {3, 5}});
  s.b = s.problem.place_item(0, {0, {4, 5}});
  s.c = s.problem.place_item(0, {0, {12, 5}});
  s.d = s.problem.place_item(0, {0, {19.5f, 5}});
  return s;
}

const geometry::SimplePolygon& shape(const Scene& s, PlacedItemKey key) {
  return *s.problem.layout().placed_item(key).shape;
}

TEST(CollisionTracker, EmptyLayoutHasEmptyTables) {
  const SPProblem empty = problem();
  CollisionTracker tracker = CollisionTracker::from_layout(empty.layout());
  EXPECT_EQ(tracker.item_count(), 0u);
  EXPECT_TRUE(tracker.pair_table().empty());
  EXPECT_TRUE(tracker.exterior_table().empty());
  EXPECT_EQ(tracker.overlap_sum(), 0.0f);
  EXPECT_EQ(tracker.weighted_overlap_sum(), 0.0f);
  // Reweighting must also cope with tables that have no largest overlap.
  tracker.adjust_weights();
  EXPECT_TRUE(tracker.pair_table().empty());
}

TEST(CollisionTracker, RecordsPairAndExteriorOverlaps) {
  const Scene s = scene();
  const CollisionTracker tracker = CollisionTracker::from_layout(s.problem.layout());
  ASSERT_EQ(tracker.item_count(), 4u);
  // Four items give 4 x 5 / 2 = 10 entries, because each item's pair with itself has a slot too.
  EXPECT_EQ(tracker.pair_table().size(), 10u);
  const std::size_t a = tracker.index_of(s.a), b = tracker.index_of(s.b);
  const std::size_t c = tracker.index_of(s.c), d = tracker.index_of(s.d);
  EXPECT_EQ((std::vector<std::size_t>{a, b, c, d}), (std::vector<std::size_t>{0, 1, 2, 3}));

  // The later item of the pair in slot order computes the value that stays.
  EXPECT_EQ(tracker.pair_entry(a, b).overlap, pole_overlap_proxy(shape(s, s.b), shape(s, s.a)));
  // Either order of the indices must reach the same overlap.
  EXPECT_EQ(tracker.pair_entry(b, a).overlap, tracker.pair_entry(a, b).overlap);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(tracker.pair_entry(i, i).overlap, 0.0f);
  EXPECT_EQ(tracker.pair_entry(a, c).overlap, 0.0f);
  EXPECT_EQ(tracker.pair_entry(c, d).overlap, 0.0f);

  const float exterior =
      exterior_overlap_proxy(shape(s, s.d), s.problem.layout().container().outer_cd->bbox());
  EXPECT_GT(exterior, 0.0f);
  EXPECT_EQ(tracker.exterior_entry(d).overlap, exterior);
  EXPECT_EQ(tracker.exterior_entry(a).overlap, 0.0f);
  // d touches no other square and b lies inside the strip, so each sum reduces to a single entry
  // and can be compared exactly.
  EXPECT_EQ(tracker.item_overlap_sum(s.d), exterior);
  EXPECT_EQ(tracker.item_overlap_sum(s.b), tracker.pair_entry(a, b).overlap);

  // Exterior table first, each table in storage order.
  float exterior_sum = 0, pair_sum = 0, exterior_weighted = 0, pair_weighted = 0;
  // Float addition rounds differently in another order, so the exact comparisons below need these
  // separate running sums, joined only at the end.
  for (const auto& e : tracker.exterior_table()) {
    exterior_sum += e.overlap;
    exterior_weighted += e.overlap * e.weight;
  }
  for (const auto& e : tracker.pair_table()) {
    pair_sum += e.overlap;
    pair_weighted += e.overlap * e.weight;
  }
  EXPECT_EQ(tracker.overlap_sum(), exterior_sum + pair_sum);
  EXPECT_EQ(tracker.weighted_overlap_sum(), exterior_weighted + pair_weighted);
}

TEST(CollisionTracker, WeightUpdates) {
  struct Case {
    float weight, overlap, max_overlap, expected;
  };
  // The rows fit a factor of 1.2 + 0.8 x overlap / max_overlap for a collision and 0.95 for none:
  // 1.5 x 0.95 = 1.425, while 1.02 x 0.95 = 0.969 is raised to 1.
  const Case cases[] = {
      {1.5f, 0.0f, 3.0f, 1.425f},      // no overlap decays
      {1.02f, 0.0f, 3.0f, 1.0f},       // but never below 1
      {1.0f, 3.0f, 3.0f, 2.0f},        // the largest overlap doubles
      {2.5f, 3.0f, 3.0f, 5.0f},
      {1.0f, 1.5f, 3.0f, 1.6f},        // half the largest: 1.2 + 0.4
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(adjusted_weight(c.weight, c.overlap, c.max_overlap), c.expected)
        << c.weight << " " << c.overlap;
  }
  // The factor jumps from 0.95 to just over 1.2 as soon as there is any overlap, however small.
  EXPECT_GT(adjusted_weight(1.0f, 1e-6f, 3.0f), 1.2f);
  EXPECT_LT(adjusted_weight(1.0f, 1e-6f, 3.0f), 1.2001f);
}

TEST(CollisionTracker, WeightsGrowOnCollisionsAndStayAtOneApart) {
  const Scene s = scene();
  CollisionTracker tracker = CollisionTracker::from_layout(s.problem.layout());
  const std::size_t a = tracker.index_of(s.a), b = tracker.index_of(s.b);
  const std::size_t c = tracker.index_of(s.c), d = tracker.index_of(s.d);
  // The test doesn't assume which collision is larger; whichever it is goes from weight 1 to 2 in
  // the first round.
  const bool pair_is_largest = tracker.pair_entry(a, b).overlap > tracker.exterior_entry(d).overlap;
  tracker.adjust_weights();
  EXPECT_EQ(pair_is_largest ? tracker.pair_entry(a, b).weight : tracker.exterior_entry(d).weight,
            2.0f);
  // The overlaps stay fixed over these rounds, so a colliding entry grows by at least 1.2 each
  // time, and c's entries are held at the floor of 1.
  for (int round = 0; round < 20; ++round) tracker.adjust_weights();
  EXPECT_EQ(tracker.pair_entry(a, c).weight, 1.0f);
  EXPECT_EQ(tracker.pair_entry(c, c).weight, 1.0f);
  EXPECT_EQ(tracker.exterior_entry(c).weight, 1.0f);
  EXPECT_GT(tracker.pair_entry(a, b).weight, 2.0f);
  EXPECT_GT(tracker.weighted_overlap_sum(), tracker.overlap_sum());
}

TEST(CollisionTracker, FollowsAMoveUnderTheNewKey) {
  Scene s = scene();
  CollisionTracker tracker = CollisionTracker::from_layout(s.problem.layout());
  // Makes the weights unequal before the move, so that one reset or swapped by it would show up
  // below.
  tracker.adjust_weights();
  const CollisionTracker before = tracker;
  const std::size_t b = tracker.index_of(s.b);

  s.problem.remove_item(s.b);
  const PlacedItemKey moved = s.problem.place_item(0, {0, {19.5f, 4}});  // now into d, and outside
  ASSERT_NE(moved, s.b);
  tracker.follow_item_move(s.problem.layout(), s.b, moved);

  EXPECT_FALSE(tracker.holds(s.b));
  EXPECT_EQ(tracker.index_of(moved), b);
  const std::size_t d = tracker.index_of(s.d);
  EXPECT_EQ(tracker.pair_entry(tracker.index_of(s.a), b).overlap, 0.0f);
  // The moved item's shape comes first here although its index is below d's; a full build puts the
  // later item's shape first. The exact comparison depends on this order.
  EXPECT_EQ(tracker.pair_entry(b, d).overlap,
            pole_overlap_proxy(shape(s, moved), shape(s, s.d)));
  EXPECT_GT(tracker.exterior_entry(b).overlap, 0.0f);
  // Entries without b are untouched, and no weight changed.
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i; j < 4; ++j) {
      EXPECT_EQ(tracker.pair_entry(i, j).weight, before.pair_entry(i, j).weight);
      if (i != b && j != b) {
        EXPECT_EQ(tracker.pair_entry(i, j).overlap, before.pair_entry(i, j).overlap);
      }
    }
  }
  EXPECT_EQ(tracker.exterior_entry(d).overlap, before.exterior_entry(d).overlap);
}

TEST(CollisionTracker, AdoptedOverlapsKeepTheCurrentWeights) {
  Scene s = scene();
  CollisionTracker tracker = CollisionTracker::from_layout(s.problem.layout());
  // Taken before any reweighting, so its weights differ from the learned ones and the loops below
  // can tell which side each field came from.
  const CollisionTracker snapshot = tracker;
  tracker.adjust_weights();
  tracker.adjust_weights();
  s.problem.remove_item(s.b);
  const PlacedItemKey moved = s.problem.place_item(0, {0, {8, 8}});
  tracker.follow_item_move(s.problem.layout(), s.b, moved);
  const CollisionTracker learned = tracker;

  // The keys come back along with the overlaps, while the layout still holds the moved item: from
  // here the tracker describes the snapshot's placement, not the problem's.
  tracker.adopt_overlaps(snapshot);
  EXPECT_TRUE(tracker.holds(s.b));
  EXPECT_FALSE(tracker.holds(moved));
  for (std::size_t k = 0; k < tracker.pair_table().size(); ++k) {
    EXPECT_EQ(tracker.pair_table()[k].overlap, snapshot.pair_table()[k].overlap);
    EXPECT_EQ(tracker.pair_table()[k].weight, learned.pair_table()[k].weight);
  }
  for (std::size_t k = 0; k < tracker.exterior_table().size(); ++k) {
    EXPECT_EQ(tracker.exterior_table()[k].overlap, snapshot.exterior_table()[k].overlap);
    EXPECT_EQ(tracker.exterior_table()[k].weight, learned.exterior_table()[k].weight);
  }
}

TEST(CollisionTrackerDeathTest, UnknownKeysAreFatal) {
  Scene s = scene();
  const CollisionTracker tracker = CollisionTracker::from_layout(s.problem.layout());
  s.problem.remove_item(s.c);
  // Same item and same position as the removed c, but a new key: tracking goes by key, not by
  // place.
  const PlacedItemKey fresh = s.problem.place_item(0, {0, {12, 5}});
  EXPECT_EXIT(tracker.index_of(fresh), ::testing::ExitedWithCode(101), "is not tracked");
  // The reverse case: the tracker still knows c, but the layout no longer holds it. The empty
  // pattern accepts any message, so only the exit code is checked.
  CollisionTracker copy = tracker;
  EXPECT_EXIT(copy.recompute_item(s.problem.layout(), s.c), ::testing::ExitedWithCode(101), "");
}

}  // namespace
}  // namespace tivver::quantify
