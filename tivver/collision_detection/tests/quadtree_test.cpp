/*
 * Exercises the quadtree directly, on a square of side 8 and without the engine around it. Hazards
 * go into a table first, and records made from them are registered in a node, which may split and
 * hand narrowed records to its children. The tests then look at the records held at each level or
 * send edges and circles down the tree. The table has to be passed along on registering, because
 * resolving a record for the children needs the hazard itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "test_shapes.hpp"
#include "tivver/collision_detection/quadtree/qt_collect.hpp"
#include "tivver/collision_detection/quadtree/qt_node.hpp"

namespace tivver::collision_detection {
namespace {

using geometry::Point;
using geometry::Rect;
using testing::rectangle;
using testing::shared;

const Rect kSquare{0, 0, 8, 8};

// A hazard table and the records that file its hazards, as the engine builds them.
struct Hazards {
  HazardTable table;

  // Placed items are marked dynamic; the exterior is not.
  HazardKey add(const geometry::SimplePolygon& shape, HazardEntity entity) {
    return table.insert({entity, shared(shape), entity.kind == HazardKind::placed_item});
  }

  // The record a hazard starts with at the root: partly present, with all edges of its outline.
  QTHazard partial(HazardKey key) const { return whole_hazard_record(key, table.at(key)); }

  // Presence everywhere in the node needs no edges, so they are cleared. Left in place, they would
  // contradict the presence and could be counted as partial edges.
  QTHazard entire(HazardKey key) const {
    QTHazard record = partial(key);
    record.presence = HazardPresence::entire;
    record.partial_edges.clear();
    return record;
  }
};

HazardEntity item(std::uint64_t id) { return HazardEntity::placed_item(id, {}, {}); }

// A regular polygon of n vertices around the centre.
geometry::SimplePolygon regular(Point centre, float radius, int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    points.push_back({centre.x + radius * static_cast<float>(std::cos(a)),
                      centre.y + radius * static_cast<float>(std::sin(a))});
  }
  return testing::polygon(points);
}

// The partial record is registered first, yet the entire one ends up in front: entire records come
// first, so a walk can answer from them before testing any edge. The count of 4 comes from the
// rectangle's partial record alone.
TEST(Quadtree, LevelZeroLeafNeverSplits) {
  Hazards h;
  const HazardKey key = h.add(rectangle(1, 1, 7, 7), item(0));
  QTNode leaf = QTNode::create(kSquare, 0, 64);
  register_hazard(leaf, h.partial(key), h.table);
  register_hazard(leaf, h.entire(key), h.table);
  EXPECT_FALSE(leaf.has_children());
  EXPECT_EQ(leaf.hazards.size(), 2u);
  EXPECT_EQ(leaf.hazards[0].presence, HazardPresence::entire);
  EXPECT_EQ(leaf.partial_edge_count, 4u);
}

TEST(Quadtree, HazardInsideOneQuadrantGoesToThatQuadrantUnchanged) {
  Hazards h;
  // The rectangle [5, 7] x [5, 7] lies strictly inside the upper right quadrant [4, 8] x [4, 8],
  // which is child 0. Its edges and their box can be handed down as they are; just the record's
  // square changes.
  const HazardKey key = h.add(rectangle(5, 5, 7, 7), item(0));
  QTNode node = QTNode::create(kSquare, 1, 64);
  register_hazard(node, h.partial(key), h.table);
  ASSERT_TRUE(node.has_children());
  ASSERT_EQ(node.children[0].hazards.size(), 1u);
  const QTHazard& down = node.children[0].hazards[0];
  EXPECT_EQ(down.presence, HazardPresence::partial);
  EXPECT_EQ(down.partial_edges, node.hazards[0].partial_edges);
  EXPECT_EQ(down.partial_bbox, node.hazards[0].partial_bbox);
  EXPECT_EQ(down.rect, node.children[0].rect);
  for (int q = 1; q < 4; ++q) EXPECT_TRUE(node.children[q].hazards.empty()) << q;
}

TEST(Quadtree, QuadrantsWithoutEdgesAreResolvedByNeighboursAndCentre) {
  // The rectangle covers the left half of the square; its right side crosses quadrants 0 and
  // 3, and no edge reaches quadrants 1 and 2.
  const geometry::SimplePolygon left = rectangle(-1, -1, 5, 9);
  struct Case {
    HazardEntity entity;
    HazardPresence expected;
  };
  // The same outline gives opposite results. The left quadrants lie inside it, which is where an
  // item is present but the exterior, being everything outside the outline, is not.
  for (const Case& c : {Case{item(0), HazardPresence::entire},
                        Case{HazardEntity::exterior(), HazardPresence::none}}) {
    Hazards h;
    const HazardKey key = h.add(left, c.entity);
    QTNode node = QTNode::create(kSquare, 1, 64);
    register_hazard(node, h.partial(key), h.table);
    ASSERT_TRUE(node.has_children());
    EXPECT_EQ(node.children[0].hazards.at(0).presence, HazardPresence::partial);
    EXPECT_EQ(node.children[3].hazards.at(0).presence, HazardPresence::partial);
    for (int q : {1, 2}) {
      if (c.expected == HazardPresence::none) {
        // Absence is expressed by holding no record, not by a record marked as absent.
        EXPECT_TRUE(node.children[q].hazards.empty()) << q;
      } else {
        ASSERT_EQ(node.children[q].hazards.size(), 1u) << q;
        EXPECT_EQ(node.children[q].hazards[0].presence, c.expected) << q;
      }
    }
  }
}

TEST(Quadtree, RemovingTheLastPartialRecordDropsTheChildren) {
  Hazards h;
  const HazardKey cover = h.add(rectangle(-1, -1, 9, 9), item(0));
  const HazardKey small = h.add(rectangle(5, 5, 7, 7), item(1));
  QTNode node = QTNode::create(kSquare, 2, 64);
  // An entire record alone gives no reason to split, since every quadrant would hold the same
  // answer.
  register_hazard(node, h.entire(cover), h.table);
  EXPECT_FALSE(node.has_children());
  register_hazard(node, h.partial(small), h.table);
  ASSERT_TRUE(node.has_children());
  // The split was caused by the small hazard, but the covering one registered before it must reach
  // the new children too, or walks that descend would miss it.
  EXPECT_EQ(node.children[2].hazards.at(0).presence, HazardPresence::entire);
  EXPECT_TRUE(node.children[0].has_children());

  deregister_hazard(node, small);
  // Without partial records the children add nothing, so they are dropped and the covering hazard
  // remains at the node itself.
  EXPECT_FALSE(node.has_children());
  ASSERT_EQ(node.hazards.size(), 1u);
  EXPECT_EQ(node.hazards[0].hazard_key, cover);
  EXPECT_EQ(node.partial_edge_count, 0u);

  deregister_hazard(node, small);  // not held any more: nothing happens
  EXPECT_EQ(node.hazards.size(), 1u);
}

TEST(Quadtree, EdgeWalkSkipsTheExcludedEntireRecordAndDescends) {
  Hazards h;
  const HazardKey cover = h.add(rectangle(-1, -1, 9, 9), item(0));
  const HazardKey small = h.add(rectangle(5, 5, 7, 7), item(1));
  QTNode node = QTNode::create(kSquare, 1, 64);
  register_hazard(node, h.entire(cover), h.table);
  register_hazard(node, h.partial(small), h.table);

  // Runs from x = 4.5 to 7.5 at y = 6 and so crosses the small rectangle's sides at x = 5 and x =
  // 7.
  const geometry::Edge through_small{{4.5f, 6}, {7.5f, 6}};
  const HazardEntity* hit = collides_edge(node, through_small, std::nullopt);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(*hit, item(0));
  // With the covering hazard excluded, the walk must carry on to the partial record instead of
  // stopping at the entire one.
  hit = collides_edge(node, through_small, cover);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(*hit, item(1));
  // This edge lies in the lower left quadrant, where the excluded hazard is the sole one present.
  EXPECT_EQ(collides_edge(node, {{1, 1}, {2, 3}}, cover), nullptr);
  EXPECT_EQ(collides_edge(node, through_small, small)->item_id, 0u);
}

TEST(Quadtree, CircleTouchingAQuadrantAtItsCornerVisitsIt) {
  Hazards h;
  // In quadrant 2, with a corner at the centre.
  const HazardKey key = h.add(rectangle(3, 3, 4, 4), item(0));
  QTNode node = QTNode::create(kSquare, 1, 64);
  register_hazard(node, h.partial(key), h.table);
  ASSERT_TRUE(node.has_children());
  // (7, 8) lies 5 from the centre (4, 4): the circle reaches quadrant 2 at that point only.
  EXPECT_NE(collides_circle(node, {{7, 8}, 5.0f}), nullptr);
  // The distance is exactly 5 (3 across, 4 down), so a radius of 4.999 falls short of the corner.
  EXPECT_EQ(collides_circle(node, {{7, 8}, 4.999f}), nullptr);
}

// Counts the membership questions a walk asks, to tell a direct scan from a descent.
struct CountingSink {
  HazardCollector collected;
  int questions = 0;
  bool contains(HazardKey key) const {
    // The question is asked through a const method, so the count is changed by casting constness
    // away. That is defined behaviour just as long as the sink object itself is not const.
    ++const_cast<CountingSink*>(this)->questions;
    return collected.contains(key);
  }
  void insert(HazardKey key, const HazardEntity& entity) { collected.insert(key, entity); }
};

TEST(Quadtree, CollectingWalksDescendOnlyAboveThePartialEdgeThreshold) {
  struct Case {
    int round_vertices;
    int expected_questions;  // both records at the node, or only the touched child's
  };
  // With 60 + 4 = 64 partial edges the threshold of 64 is not exceeded, and the node's own two
  // records are scanned. With 61 + 4 = 65 the walk descends to the lower left child, which holds
  // the square's record alone.
  for (const Case& c : {Case{60, 2}, Case{61, 1}}) {
    Hazards h;
    const HazardKey round = h.add(regular({6, 6}, 1.5f, c.round_vertices), item(0));
    const HazardKey square = h.add(rectangle(1, 1, 3, 3), item(1));
    QTNode node = QTNode::create(kSquare, 1, 64);
    register_hazard(node, h.partial(round), h.table);
    register_hazard(node, h.partial(square), h.table);
    ASSERT_EQ(node.partial_edge_count, static_cast<std::uint64_t>(c.round_vertices + 4));

    CountingSink sink;
    // The edge enters the square through its side at x = 1 and stays far from the round hazard, so
    // both ways must collect the same single hazard.
    collect_edge(node, geometry::Edge{{0.5f, 2}, {2, 2}}, sink);
    EXPECT_EQ(sink.questions, c.expected_questions) << c.round_vertices + 4 << " partial edges";
    ASSERT_EQ(sink.collected.size(), 1u);
    EXPECT_EQ(sink.collected.entries()[0].key, square);
  }
}

// A default record has no presence, and such a record must not exist in the tree. The empty table
// does not matter, as the record is refused for its presence.
TEST(QuadtreeDeathTest, ConstrictingAnAbsentRecordIsFatal) {
  const HazardTable table;
  EXPECT_EXIT(constrict(QTHazard{}, geometry::quadrants(kSquare), table),
              ::testing::ExitedWithCode(101), "Hazard presence cannot be None in a QTHazard");
}

}  // namespace
}  // namespace tivver::collision_detection
