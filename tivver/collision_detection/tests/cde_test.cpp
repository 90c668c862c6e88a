/*
 * Runs the collision engine on a 10 x 10 container and checks its yes/no answers against the
 * hazards it collects. Most tests build the engine through the same helper, register items, then
 * probe with a shape that meets a known set of hazards. The snapshot tests compare the table of
 * dynamic hazards before and after a restore, keys included. One randomised test compares the fast
 * outline query with a plain walk over every edge followed by the containment test. The death
 * tests expect the process to end with code 101 and a given message.
 */
#include "tivver/collision_detection/cde.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "test_shapes.hpp"

namespace tivver::collision_detection {
namespace {

using testing::engine;
using testing::item_hazard;
using testing::rectangle;

// A 10 x 10 container with a hole at [6, 9] x [6, 9].
CDE container_with_hole() {
  return engine(rectangle(0, 0, 10, 10), {rectangle(6, 6, 9, 9)});
}

// The pairs come in slot order, because the table visits its slots that way. Two results are
// therefore equal only if the same entities sit under the same keys, index and version alike.
std::vector<std::pair<HazardKey, HazardEntity>> dynamic_hazards(const CDE& cde) {
  std::vector<std::pair<HazardKey, HazardEntity>> result;
  cde.hazards().for_each([&](HazardKey key, const Hazard& h) {
    if (h.dynamic) result.emplace_back(key, h.entity);
  });
  return result;
}

TEST(CDE, BoxLeavingTheRootCollidesAsExterior) {
  const CDE cde = container_with_hole();
  // The first box sticks out through the side at x = 10, the second lies wholly outside. Neither
  // reaches the hole, so the exterior is the one hazard to collect.
  for (const geometry::SimplePolygon& shape : {rectangle(8, 1, 12, 3), rectangle(20, 20, 21, 21)}) {
    EXPECT_TRUE(cde.detect_poly_collision(shape));
    HazardCollector collector;
    cde.collect_poly_collisions(shape, collector);
    ASSERT_EQ(collector.size(), 1u);
    EXPECT_EQ(collector.entries()[0].key, cde.exterior_key());
    EXPECT_EQ(collector.entries()[0].entity, HazardEntity::exterior());
  }
}

TEST(CDE, ShapeInsideAHoleCollectsTheHole) {
  const CDE cde = container_with_hole();
  // The probe [7, 8] x [7, 8] crosses no edge of the hole [6, 9] x [6, 9], so an edge test alone
  // would miss it and the containment test has to find the hole.
  const geometry::SimplePolygon inside_hole = rectangle(7, 7, 8, 8);
  EXPECT_TRUE(cde.detect_poly_collision(inside_hole));
  HazardCollector collector;
  cde.collect_poly_collisions(inside_hole, collector);
  ASSERT_EQ(collector.size(), 1u);
  EXPECT_EQ(collector.entries()[0].entity, HazardEntity::hole(0));
}

TEST(CDE, FreeShapeCollidesWithNothingAndLeavesTheCollectorAsItWas) {
  CDE cde = container_with_hole();
  cde.register_hazard(item_hazard(rectangle(0, 0, 2, 2), 0, {0, {1, 1}}));
  const geometry::SimplePolygon free = rectangle(4, 1, 5, 2);
  EXPECT_FALSE(cde.detect_poly_collision(free));
  HazardCollector collector;
  // A made-up key that belongs to no registered hazard. The size staying at 1 shows that
  // collecting neither clears the collector first nor adds anything for a free shape.
  collector.insert({77, 1}, HazardEntity::hole(5));
  cde.collect_poly_collisions(free, collector);
  EXPECT_EQ(collector.size(), 1u);
}

TEST(CDE, ShapeContainingAnItemCollidesThroughContainment) {
  CDE cde = container_with_hole();
  const HazardKey small = cde.register_hazard(item_hazard(rectangle(0, 0, 1, 1), 3, {0, {2, 2}}));
  // The unit item lies strictly inside this outline, so no edges cross. The hole and the
  // container's sides stay clear of it, which is why excluding the item's key leaves nothing to
  // collide with.
  const geometry::SimplePolygon around = rectangle(1, 1, 5, 5);
  EXPECT_TRUE(cde.detect_poly_collision(around));
  EXPECT_FALSE(cde.detect_poly_collision(around, small));
  HazardCollector collector;
  cde.collect_poly_collisions(around, collector);
  ASSERT_EQ(collector.size(), 1u);
  EXPECT_EQ(collector.entries()[0].key, small);
}

TEST(CDE, RestoringAnEqualSnapshotChangesNothing) {
  CDE cde = container_with_hole();
  cde.register_hazard(item_hazard(rectangle(0, 0, 1, 1), 0, {0, {1, 1}}));
  cde.register_hazard(item_hazard(rectangle(0, 0, 1, 1), 1, {0.5f, {3, 1}}));
  const auto before = dynamic_hazards(cde);
  const std::size_t slots = cde.hazards().slot_count();
  // Removing and inserting a hazard again would change its slot's version, so equal keys
  // afterwards show that the hazards were left in place. The equal slot count shows that no slot
  // was added either.
  cde.restore(cde.snapshot());
  EXPECT_EQ(dynamic_hazards(cde), before);
  EXPECT_EQ(cde.hazards().slot_count(), slots);
}

// The state to return to holds a and b, the current one a and c. A restore thus has to drop c,
// bring b back and leave a alone.
TEST(CDE, RestoreTouchesOnlyTheHazardsThatDiffer) {
  CDE cde = container_with_hole();
  const Hazard a = item_hazard(rectangle(0, 0, 1, 1), 0, {0, {1, 1}});
  const Hazard b = item_hazard(rectangle(0, 0, 1, 1), 1, {0, {3, 1}});
  const Hazard c = item_hazard(rectangle(0, 0, 1, 1), 2, {0, {1, 4}});
  const HazardKey key_a = cde.register_hazard(a);
  cde.register_hazard(b);
  const CDESnapshot saved = cde.snapshot();

  cde.deregister_item(b.entity);
  cde.register_hazard(c);
  // Shows that c is really found at this spot, so that the same probe being free after the restore
  // means something.
  EXPECT_TRUE(cde.detect_poly_collision(rectangle(1.2f, 4.2f, 1.4f, 4.4f)));

  cde.restore(saved);
  const auto after = dynamic_hazards(cde);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], std::make_pair(key_a, a.entity));  // untouched, same key
  // Looked up by entity, not by key or position: the test leaves open which key b has after coming
  // back.
  EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                          [&](const auto& h) { return h.second == b.entity; }));
  EXPECT_FALSE(cde.detect_poly_collision(rectangle(1.2f, 4.2f, 1.4f, 4.4f)));
  EXPECT_TRUE(cde.detect_poly_collision(rectangle(3.2f, 1.2f, 3.4f, 1.4f)));
}

TEST(CDE, SurrogateOfAShapeInPlaceFailsFast) {
  CDE cde = container_with_hole();
  cde.register_hazard(item_hazard(rectangle(0, 0, 2, 2), 0, {0, {1, 1}}));
  geometry::SimplePolygon probe = testing::with_surrogate(rectangle(0, 0, 2, 2));
  probe.transform(geometry::transformation_from_dt({0, {0.5f, 0.5f}}));
  EXPECT_TRUE(cde.detect_surrogate_collision(probe.surrogate()));
  // Transforms the same probe further, without making a new surrogate. The changed answer shows
  // that the surrogate moves along with its shape.
  probe.transform(geometry::transformation_from_dt({0, {3, 0}}));
  EXPECT_FALSE(cde.detect_surrogate_collision(probe.surrogate()));
}

// A detailed outline is tested run by run: the answer is that of walking every edge, for
// placements free, touching the border, crossing items and the hole, and around an item.
TEST(CDE, DetailedOutlineCollidesExactlyWhereEveryEdgeWouldSay) {
  CDE cde = container_with_hole();
  cde.register_hazard(item_hazard(rectangle(0, 0, 2, 2), 0, {0, {1, 1}}));
  cde.register_hazard(item_hazard(rectangle(3, 6, 4, 8), 1, {0, {3.5f, 7}}));
  std::vector<geometry::Point> star;
  for (int i = 0; i < 600; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / 600.0;
    // Alternating radii give 300 spikes, so the outline has 600 short edges and many notches where
    // a test of whole runs could differ from one of single edges.
    const double r = i % 2 == 0 ? 1.0 : 0.7;
    star.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  const geometry::SimplePolygon reference = *geometry::SimplePolygon::try_new(star);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> position(0.5f, 9.5f);
  std::uniform_real_distribution<float> angle(0.0f, 6.2831855f);
  int colliding = 0;
  for (int trial = 0; trial < 400; ++trial) {
    geometry::SimplePolygon placed = reference;
    // Each trial starts from a fresh copy, so transforms do not pile up. The braces fix the order
    // of the draws: angle, then x, then y.
    placed.transform(geometry::transformation_from_dt({angle(random), {position(random), position(random)}}));
    // A box that leaves the root counts as colliding at once. The containing node is looked up
    // only for a box within the root.
    bool expected = !cde.within_root(placed.bbox());
    if (!expected) {
      const QTNode& node = cde.find_containing_node(placed.bbox());
      for (const geometry::Edge edge : placed.edges()) expected = expected || cde.edge_collides(node, edge);
      // Asked after the edges, for placements that cross nothing but lie inside the hole or around
      // an item.
      expected = expected || cde.containment_test(node, placed);
    }
    EXPECT_EQ(cde.detect_poly_collision(placed), expected) << trial;
    colliding += expected ? 1 : 0;
  }
  // Guards against a run in which nearly all of the 400 placements give the same answer and the
  // comparison proves little.
  EXPECT_GT(colliding, 50);
  EXPECT_LT(colliding, 350);
}

TEST(CDEDeathTest, RemovingAnItemTwiceIsFatal) {
  CDE cde = container_with_hole();
  const Hazard a = item_hazard(rectangle(0, 0, 1, 1), 0, {0, {1, 1}});
  cde.register_hazard(a);
  cde.deregister_item(a.entity);
  // The first removal succeeds in the test itself. The second runs in the death test's child
  // process, where the entity no longer has a registered hazard.
  EXPECT_EXIT(cde.deregister_item(a.entity), ::testing::ExitedWithCode(101),
              "Cannot deregister hazard that is not registered");
}

TEST(CDEDeathTest, AnEngineWithoutExteriorIsFatal) {
  // The hole is valid in itself; what makes creation fatal is that the list of hazards holds no
  // exterior.
  const geometry::SimplePolygon hole = rectangle(0, 0, 1, 1);
  EXPECT_EXIT(CDE::create(hole.bbox(), {{HazardEntity::hole(0), testing::shared(hole), false}},
                          kDefaultCDEConfig),
              ::testing::ExitedWithCode(101), "No exterior hazard registered in the CDE");
}

}  // namespace
}  // namespace tivver::collision_detection
