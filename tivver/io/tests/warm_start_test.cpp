/*
 * Checks that a solution imported as a warm start comes back out of export_solution with the same
 * placements, and that import_warm_start refuses unusable widths, transformations and copy counts
 * with specific error texts. Every test imports the same two-item instance and works on its
 * internal form. The last test places an item directly in an SPProblem, so it exercises the export
 * without the import.
 */
#include "tivver/io/warm_start.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "io_fixtures.hpp"
#include "tivver/io/export_solution.hpp"

namespace tivver {
namespace {

using testing::ext_instance;
using testing::imported;

// An L of 30 x 20 (not symmetric about its centroid) with two copies, and a rectangle.
ExtSPInstance two_item_instance() {
  // Item 0 has demand 2 and item 1 demand 1, on a strip 40 high; the refusal cases and the
  // expected density below depend on these numbers.
  return ext_instance({testing::polygon_item(0, {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {0, 20}}, 2),
                       testing::rectangle_item(1, 12, 8, 1)},
                      40.0f);
}

ExtSPSolution solution_of(float strip_width, std::vector<ExtPlacedItem> placed) {
  ExtSPSolution solution;
  solution.strip_width = strip_width;
  solution.layout.placed_items = std::move(placed);
  return solution;
}

TEST(WarmStart, ExportingTheImportedWarmStartGivesThePlacementsBack) {
  const layout::SPInstance instance = imported(two_item_instance());
  // The copies of item 0 stand on either side of item 1, so the index-by-index comparison below
  // would also notice an export grouped by item. Rotations are in degrees.
  const ExtSPSolution given = solution_of(
      100.0f, {{0, {90.0f, {20.0f, 1.0f}}}, {1, {0.0f, {40.5f, 3.25f}}}, {0, {-45.0f, {70.0f, 30.0f}}}});
  const auto warm = import_warm_start(instance, given);
  ASSERT_TRUE(warm.has_value()) << warm.error();
  EXPECT_EQ(warm->strip.width(), 100.0f);

  // Passing the solution's own time stamp as the start makes the elapsed time zero.
  const ExtSPSolution exported = export_solution(instance, *warm, warm->time_stamp);
  EXPECT_EQ(exported.strip_width, 100.0f);
  EXPECT_EQ(exported.run_time_sec, 0u);
  ASSERT_EQ(exported.layout.placed_items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const ExtPlacedItem& a = given.layout.placed_items[i];
    const ExtPlacedItem& b = exported.layout.placed_items[i];
    EXPECT_EQ(a.item_id, b.item_id);
    EXPECT_NEAR(a.transformation.rotation, b.transformation.rotation, 1e-4f) << i;
    EXPECT_NEAR(a.transformation.translation.x, b.transformation.translation.x, 1e-4f) << i;
    EXPECT_NEAR(a.transformation.translation.y, b.transformation.translation.y, 1e-4f) << i;
  }
  // (2 x 400 + 96) over 100 x 40.
  EXPECT_FLOAT_EQ(exported.layout.density, 896.0f / 4000.0f);
  EXPECT_EQ(exported.density, exported.layout.density);
}

TEST(WarmStart, RefusesSolutionsThatCannotStartARun) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Matches the demands exactly, so a case derived from it fails for the one thing it changes.
  const std::vector<ExtPlacedItem> complete{{0, {0, {20, 20}}}, {0, {0, {60, 20}}}, {1, {0, {80, 5}}}};
  const auto with_first = [&](ExtTransformation transformation) {
    std::vector<ExtPlacedItem> placed = complete;
    placed[0].transformation = transformation;
    return placed;
  };
  struct Case {
    std::string label;
    ExtSPSolution solution;
    std::string error;
  };
  // Checks run in a fixed order: strip width, then each placement's transformation and item id,
  // then the copy counts. The unknown-item case therefore reports item 5 although item 0 is also
  // one copy short. The missing-copy case counts 1 and 1 against demands of 2 and 1, so it names
  // item 0.
  const Case cases[] = {
      {"zero width", solution_of(0.0f, complete), "strip width must be positive"},
      {"negative width", solution_of(-3.0f, complete), "strip width must be positive"},
      {"infinite width", solution_of(kInf, complete), "strip width must be finite"},
      {"NaN rotation", solution_of(100, with_first({kNaN, {0, 0}})), "rotation is NaN"},
      {"NaN x", solution_of(100, with_first({0, {kNaN, 0}})), "translation.0 is NaN"},
      {"NaN y", solution_of(100, with_first({0, {0, kNaN}})), "translation.1 is NaN"},
      {"infinite rotation", solution_of(100, with_first({kInf, {0, 0}})), "cos is NaN"},
      {"infinite x", solution_of(100, with_first({0, {-kInf, 0}})), "translation.0 is not finite"},
      {"infinite y", solution_of(100, with_first({0, {0, kInf}})), "translation.1 is not finite"},
      {"unknown item", solution_of(100, {{0, {0, {20, 20}}}, {5, {0, {60, 20}}}}),
       "warm start places item 5, but only items 0 to 1 have a positive demand"},
      {"missing copy", solution_of(100, {{0, {0, {20, 20}}}, {1, {0, {80, 5}}}}),
       "warm start places 1 copies of item 0, but its demand is 2"},
      {"extra copy", solution_of(100, {complete[0], complete[1], complete[2], complete[2]}),
       "warm start places 2 copies of item 1, but its demand is 1"},
  };
  const layout::SPInstance instance = imported(two_item_instance());
  for (const Case& c : cases) {
    const auto warm = import_warm_start(instance, c.solution);
    ASSERT_FALSE(warm.has_value()) << c.label;
    EXPECT_EQ(warm.error(), c.error) << c.label;
  }
  // No strip of these widths exists at the height of 40 in single precision.
  for (const auto& [width, text] : {std::pair{1e-7f, "0.0000001"}, std::pair{1e12f, "1000000000000"}}) {
    // Both widths are positive and finite, so the refusal comes from building the strip's
    // container, whose own message ends the text; hence the comparison by prefix.
    const auto warm = import_warm_start(instance, solution_of(width, {}));
    ASSERT_FALSE(warm.has_value()) << text;
    EXPECT_TRUE(warm.error().starts_with(std::string("warm start strip width ") + text +
                                         " cannot be built with height 40 (no pole found"))
        << warm.error();
  }
}

TEST(WarmStart, AnEmptyLayoutGivesTheStripWidthAndNoPlacement) {
  const layout::SPInstance instance = imported(two_item_instance());
  // With no placements the demand check is skipped, so missing copies are no error here.
  const auto warm = import_warm_start(instance, solution_of(150.0f, {}));
  ASSERT_TRUE(warm.has_value()) << warm.error();
  EXPECT_EQ(warm->strip.width(), 150.0f);
  EXPECT_EQ(export_solution(instance, *warm, warm->time_stamp).layout.placed_items.size(), 0u);
}

TEST(ExportSolution, WritesTheDrawnTransformationInDegrees) {
  const layout::SPInstance instance = imported(two_item_instance());
  layout::SPProblem problem(instance);
  // Placed straight into the problem, this transformation acts on the internal, centred shape; the
  // export must combine it with the pre-transform to get the document's placement.
  problem.place_item(1, geometry::DTransformation::create(std::numbers::pi_v<float> / 2.0f, {50.0f, 20.0f}));
  const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(2500);
  const ExtSPSolution exported = export_solution(instance, problem.save_solution(), start);
  ASSERT_EQ(exported.layout.placed_items.size(), 1u);
  const ExtTransformation& t = exported.layout.placed_items[0].transformation;
  EXPECT_EQ(t.rotation, 90.0f);
  // The rectangle's centre (6, 4) lands on the placement's translation.
  EXPECT_NEAR(t.translation.x, 54.0f, 1e-5f);
  // The corner at the document's origin lies at (-6, -4) from the centre; a quarter turn takes it
  // to (4, -6), and adding (50, 20) gives (54, 14).
  EXPECT_NEAR(t.translation.y, 14.0f, 1e-5f);
  // At least 2.5 seconds separate the start from the save, and the export drops the fraction.
  EXPECT_EQ(exported.run_time_sec, 2u);
  // A start later than the save gives zero, not a negative or wrapped count.
  const ExtSPSolution later = export_solution(instance, problem.save_solution(),
                                              std::chrono::steady_clock::now() + std::chrono::hours(1));
  EXPECT_EQ(later.run_time_sec, 0u);
}

}  // namespace
}  // namespace tivver
