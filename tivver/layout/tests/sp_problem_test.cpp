/*
 * Checks the strip's validation and container, then that a problem's layout, keys, strip and
 * missing copies agree after each operation. Expected densities follow from the fixture: item 0
 * has area 4, item 1 has area 9, and the strip is 10 high and 20 wide unless a test changes it.
 * Solutions are restored both across different strips and at the same strip, because the two cases
 * take different paths.
 */
#include "tivver/layout/sp_problem.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "layout_fixtures.hpp"

namespace tivver::layout {
namespace {

using Demands = std::vector<std::uint64_t>;

TEST(Strip, HeightAndWidthMustBePositive) {
  struct Case {
    float height;
    float width;
    std::string error;
  };
  // The third case has two bad dimensions and expects the height's message, which fixes the order
  // of the checks.
  const Case cases[] = {
      {0, 10, "strip height must be positive"},
      {-5, 10, "strip height must be positive"},
      {std::nanf(""), -1, "strip height must be positive"},
      {10, 0, "strip width must be positive"},
      {10, std::nanf(""), "strip width must be positive"},
  };
  for (const Case& c : cases) {
    const auto strip = Strip::try_new(kDefaultCDEConfig, c.height, c.width, {});
    ASSERT_FALSE(strip.has_value());
    EXPECT_EQ(strip.error(), c.error);
  }
}

TEST(Strip, ContainerIsTheRectangleShrunkByTheOffset) {
  const Container plain = strip_container(testing::strip(10, 20));
  EXPECT_EQ(plain.id, std::uint64_t{std::bit_cast<std::uint32_t>(20.0f)});
  EXPECT_EQ(plain.outer_cd->bbox(), (geometry::Rect{0, 0, 20, 10}));
  // The quadtree covers a square: the 20 x 10 box grows to 20 x 20 about its centre, so y runs
  // from -5 to 15.
  EXPECT_EQ(plain.base_cde->quadtree().rect, (geometry::Rect{0, -5, 20, 15}));

  geometry::ShapeModifyConfig modify;
  modify.offset = 1.0f;
  const Container offset = strip_container(testing::strip(10, 20, modify));
  // An offset of 1 moves each side inwards by 1, giving 18 x 8 for collision. The area below is
  // still that of the full rectangle, 200 and not 144, so density does not depend on the offset.
  EXPECT_EQ(offset.outer_cd->bbox(), (geometry::Rect{1, 1, 19, 9}));
  EXPECT_FLOAT_EQ(offset.area(), 200.0f);
}

TEST(SPProblem, NewProblemHasNothingPlaced) {
  const SPProblem problem(testing::instance({2, 1}));
  EXPECT_EQ(problem.density(), 0.0f);
  EXPECT_EQ(problem.missing_demand(), (Demands{2, 1}));
  EXPECT_EQ(problem.layout().placed_count(), 0u);
}

TEST(SPProblem, PlacingAndRemovingKeepsMissingDemandInStep) {
  SPProblem problem(testing::instance({2, 1}));
  const PlacedItemKey key = problem.place_item(1, {0, {5, 5}});
  EXPECT_EQ(problem.missing_demand(), (Demands{2, 0}));
  // Item 1 has side 3, so one copy covers 9 of the 200.
  EXPECT_FLOAT_EQ(problem.density(), 9.0f / 200.0f);
  const RemovedItem removed = problem.remove_item(key);
  EXPECT_EQ(removed.item_id, 1u);
  EXPECT_EQ(problem.missing_demand(), (Demands{2, 1}));
}

TEST(SPProblem, WidthChangeKeepsItemsAndKeys) {
  SPProblem problem(testing::instance({2, 1}));
  const PlacedItemKey key = problem.place_item(0, {0, {2, 2}});
  problem.change_strip_width(12);
  EXPECT_EQ(problem.strip().width(), 12.0f);
  EXPECT_EQ(problem.layout().container().id, std::uint64_t{std::bit_cast<std::uint32_t>(12.0f)});
  EXPECT_EQ(problem.layout().placed_item(key).dt, (geometry::DTransformation{0, {2, 2}}));
  // The same item over a strip of 12 x 10: density follows the new width at once.
  EXPECT_FLOAT_EQ(problem.density(), 4.0f / 120.0f);
}

TEST(SPProblem, RestoringASolutionOfAnotherWidthRebuildsThenRestoresInPlace) {
  SPProblem problem(testing::instance({2, 1}));
  const PlacedItemKey a = problem.place_item(0, {0, {2, 2}});
  const PlacedItemKey b = problem.place_item(1, {0, {6, 5}});
  const SPSolution wide = problem.save_solution();
  // Both items count, 4 + 9 = 13.
  EXPECT_FLOAT_EQ(solution_density(wide, problem.instance()), 13.0f / 200.0f);

  problem.remove_item(a);
  // Now the width, the placed items and the keys all differ from the saved solution, so the
  // restore must rebuild the layout.
  problem.change_strip_width(15);
  problem.place_item(0, {0, {12, 2}});
  problem.restore_solution(wide);

  EXPECT_EQ(problem.strip(), wide.strip);
  EXPECT_EQ(problem.layout().container().id, wide.layout_snapshot.container.id);
  // Demands {2, 1} less one placed copy of each item. The copy placed at width 15 must no longer
  // count.
  EXPECT_EQ(problem.missing_demand(), (Demands{1, 0}));
  EXPECT_TRUE(problem.layout().placed_items().contains(a));
  EXPECT_TRUE(problem.layout().placed_items().contains(b));
  EXPECT_FLOAT_EQ(problem.density(), solution_density(wide, problem.instance()));

  // At the same strip the second restore works in place: untouched hazards keep their keys.
  const geometry::DTransformation moved{0, {2, 8}};
  // Item 1 is placed again elsewhere, so the in-place restore has to replace that copy and bring b
  // back at (6, 5) under its old key.
  problem.remove_item(b);
  problem.place_item(1, moved);
  problem.restore_solution(wide);
  EXPECT_EQ(problem.layout().placed_item(b).dt, (geometry::DTransformation{0, {6, 5}}));
  EXPECT_EQ(problem.layout().placed_count(), 2u);
  EXPECT_EQ(problem.missing_demand(), (Demands{1, 0}));
}

// The id is made from the width alone, so restore_solution must compare whole strips. Judged by
// the id, the layout would be restored in place and keep a height of 10.
TEST(SPProblem, StripsOfAnotherHeightAreRebuiltThoughTheirIdsMatch) {
  SPInstance instance = testing::instance({1});
  SPProblem tall(instance, testing::strip(12, 20));
  tall.place_item(0, {0, {2, 2}});
  const SPSolution saved = tall.save_solution();

  SPProblem problem(instance, testing::strip(10, 20));
  // Confirms the premise: without equal ids the test would not tell the two comparisons apart.
  EXPECT_EQ(problem.layout().container().id, saved.layout_snapshot.container.id);
  problem.restore_solution(saved);
  EXPECT_EQ(problem.strip().height(), 12.0f);
  EXPECT_EQ(problem.layout().container().outer_cd->bbox().y_max, 12.0f);
  EXPECT_EQ(problem.missing_demand(), (Demands{0}));
}

TEST(SPProblemDeathTest, BrokenInvariantsAreFatal) {
  SPProblem problem(testing::instance({1}));
  EXPECT_EXIT(problem.change_strip_width(0), ::testing::ExitedWithCode(101),
              "strip width must be positive");
  // The instance has one item, with id 0.
  EXPECT_EXIT(problem.place_item(5, {0, {2, 2}}), ::testing::ExitedWithCode(101), "item id 5");
}

}  // namespace
}  // namespace tivver::layout
