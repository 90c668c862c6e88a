/*
 * Checks that a layout and its collision engine stay in step while items are placed and removed, a
 * snapshot is restored or the container is exchanged. The tests build their own layouts and share
 * only the constant item and instance below. Engine state is observed through hazard counts, edge
 * counts and small probe rectangles at known spots. The death tests cover broken preconditions,
 * which must end the process with code 101.
 */
#include "tivver/layout/layout.hpp"

#include <gtest/gtest.h>

#include "layout_fixtures.hpp"

namespace tivver::layout {
namespace {

using collision_detection::HazardCollector;
using collision_detection::HazardEntity;
using collision_detection::HazardKind;
using testing::square_item;

// Adds the flag as 0 or 1. The container's own hazards are not dynamic, so the tests expect the
// count to equal the number of placed items.
std::size_t dynamic_count(const collision_detection::CDE& cde) {
  std::size_t count = 0;
  cde.hazards().for_each([&](auto, const collision_detection::Hazard& h) { count += h.dynamic; });
  return count;
}

// Has the same id and side as item 0 of kInstance, so that density can look up the area of 4 for
// squares placed from it.
const Item kSquare = square_item(0, 2);
const SPInstance kInstance = testing::instance({3});

TEST(Layout, PlaceThenRemoveLeavesTheEngineAsBefore) {
  Layout layout(strip_container(testing::strip(10, 20)));
  // Read before the first placement, as the value that removal has to bring back.
  const std::uint64_t root_edges = layout.cde().quadtree().partial_edge_count;
  const geometry::DTransformation dt{0.5f, {3, 3}};

  const PlacedItemKey key = layout.place_item(*kSquare.shape_cd, 0, dt);
  EXPECT_EQ(dynamic_count(layout.cde()), 1u);
  // The probe's corners are 0.71 from the centre (3, 3), and the square reaches at least 1 in
  // every direction at any rotation. No edges cross, so the engine has to notice containment.
  EXPECT_TRUE(layout.cde().detect_poly_collision(testing::rectangle(2.5f, 2.5f, 3.5f, 3.5f)));
  EXPECT_TRUE(layout.placed_item(key).shape->has_surrogate());

  const RemovedItem removed = layout.remove_item(key);
  EXPECT_EQ(removed.item_id, 0u);
  EXPECT_EQ(removed.dt, dt);
  EXPECT_EQ(dynamic_count(layout.cde()), 0u);
  EXPECT_EQ(layout.cde().quadtree().partial_edge_count, root_edges);
  EXPECT_FALSE(layout.cde().detect_poly_collision(testing::rectangle(2.5f, 2.5f, 3.5f, 3.5f)));
  EXPECT_FALSE(layout.placed_items().contains(key));

  const PlacedItemKey again = layout.place_item(*kSquare.shape_cd, 0, dt);
  // The freed slot is used again under a new version. That is what keeps the old key invalid
  // although its index is occupied.
  EXPECT_EQ(again.index, key.index);
  EXPECT_NE(again.version, key.version);
}

TEST(Layout, RestoreBringsBackTheSnapshotsKeys) {
  Layout layout(strip_container(testing::strip(10, 20)));
  const PlacedItemKey a = layout.place_item(*kSquare.shape_cd, 0, {0, {2, 2}});
  const PlacedItemKey b = layout.place_item(*kSquare.shape_cd, 0, {0, {5, 2}});
  const PlacedItemKey c = layout.place_item(*kSquare.shape_cd, 0, {0, {8, 2}});
  const LayoutSnapshot saved = layout.snapshot();

  layout.remove_item(b);
  const PlacedItemKey d = layout.place_item(*kSquare.shape_cd, 0, {0, {2, 7}});
  // The new item takes the slot that b left, so the restore has to evict d and bring b back under
  // its old version in the same slot.
  EXPECT_EQ(d.index, b.index);
  layout.restore(saved);

  for (const PlacedItemKey key : {a, b, c}) EXPECT_TRUE(layout.placed_items().contains(key));
  EXPECT_FALSE(layout.placed_items().contains(d));
  EXPECT_EQ(dynamic_count(layout.cde()), 3u);
  // The engine mirrors the table: every entry has its hazard, under the entry's key.
  layout.placed_items().for_each([&](PlacedItemKey key, const PlacedItem& placed) {
    const auto hazard = layout.cde().hazards().find_if([&](const collision_detection::Hazard& h) {
      return h.entity == HazardEntity::placed_item(placed.item_id, placed.dt, key);
    });
    EXPECT_TRUE(hazard.has_value());
  });
  // Probes d's place at (2, 7), which must be free again, and then b's place at (5, 2), which must
  // be occupied.
  EXPECT_FALSE(layout.cde().detect_poly_collision(testing::rectangle(1.5f, 6.5f, 2.5f, 7.5f)));
  EXPECT_TRUE(layout.cde().detect_poly_collision(testing::rectangle(4.5f, 1.5f, 5.5f, 2.5f)));
}

TEST(Layout, ChangeContainerKeepsKeysAndPlacements) {
  Layout layout(strip_container(testing::strip(10, 20)));
  const PlacedItemKey inside = layout.place_item(*kSquare.shape_cd, 0, {0, {2, 2}});
  const PlacedItemKey outside = layout.place_item(*kSquare.shape_cd, 0, {0, {12, 2}});
  // At width 8 the second square, spanning x from 11 to 13, lies wholly outside. Changing the
  // container neither moves nor drops it.
  layout.change_container(strip_container(testing::strip(10, 8)));

  EXPECT_EQ(layout.container().id, strip_container(testing::strip(10, 8)).id);
  EXPECT_EQ(layout.placed_item(inside).dt, (geometry::DTransformation{0, {2, 2}}));
  EXPECT_EQ(layout.placed_item(outside).dt, (geometry::DTransformation{0, {12, 2}}));
  EXPECT_EQ(dynamic_count(layout.cde()), 2u);

  // The item beyond the new width is reported by the collision queries.
  HazardCollector collector;
  layout.cde().collect_poly_collisions(*layout.placed_item(outside).shape, collector);
  EXPECT_TRUE(collector.contains_entity(HazardEntity::exterior()));
  // An item beyond the container must still be removable, leaving no hazard behind.
  layout.remove_item(outside);
  layout.remove_item(inside);
  EXPECT_EQ(dynamic_count(layout.cde()), 0u);
}

TEST(Layout, DensityCountsSuppliedAreasOverTheUsableArea) {
  Layout layout(strip_container(testing::strip(10, 20)));
  EXPECT_EQ(layout.density(kInstance), 0.0f);
  layout.place_item(*kSquare.shape_cd, 0, {0, {2, 2}});
  // One square of 2 x 2 over a strip of 10 x 20. The two copies still missing do not count.
  EXPECT_FLOAT_EQ(layout.density(kInstance), 4.0f / 200.0f);

  std::array<std::optional<QualityZone>, kQualityLevels> zones;
  // A zone of quality 0 is a hole: its 3 x 3 area is taken off the usable area, which leaves 100 -
  // 9 = 91.
  zones[0] = QualityZone{0, {std::make_shared<const geometry::SimplePolygon>(testing::rectangle(6, 6, 9, 9))}};
  auto with_hole = make_container(7, testing::rectangle(0, 0, 10, 10), {}, zones, kDefaultCDEConfig);
  ASSERT_TRUE(with_hole.has_value());
  Layout holed(*with_hole);
  holed.place_item(*kSquare.shape_cd, 0, {0, {2, 2}});
  EXPECT_FLOAT_EQ(holed.density(kInstance), 4.0f / (100.0f - 9.0f));
  // The hole is a hazard of the base engine.
  EXPECT_TRUE(holed.cde().detect_poly_collision(testing::rectangle(7, 7, 8, 8)));
}

TEST(LayoutDeathTest, RestoringASnapshotOfAnotherContainerIsFatal) {
  Layout wide(strip_container(testing::strip(10, 20)));
  Layout narrow(strip_container(testing::strip(10, 19)));
  const LayoutSnapshot saved = wide.snapshot();
  // Widths 20 and 19 give the containers different ids, and restore accepts only a snapshot whose
  // container has the layout's own id.
  EXPECT_EXIT(narrow.restore(saved), ::testing::ExitedWithCode(101), "assertion failed");
}

TEST(LayoutDeathTest, RemovingAnInvalidKeyIsFatal) {
  Layout layout(strip_container(testing::strip(10, 20)));
  const PlacedItemKey key = layout.place_item(*kSquare.shape_cd, 0, {0, {2, 2}});
  layout.remove_item(key);
  // The statement runs in a child process, so the parent's layout is unchanged and can serve the
  // next check as well.
  EXPECT_EXIT(layout.remove_item(key), ::testing::ExitedWithCode(101), "key is not valid anymore");
  EXPECT_EXIT(layout.place_item(*kSquare.shape_cd, 0, {0, {std::nanf(""), 2}}),
              ::testing::ExitedWithCode(101), "tx is NaN");
}

}  // namespace
}  // namespace tivver::layout
