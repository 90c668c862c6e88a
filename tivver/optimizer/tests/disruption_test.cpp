/*
 * Checks the exploration's disruption, first by its parts and then as a whole: snapping a rotation
 * to an allowed angle, choosing the large items, finding what rests inside an item, and swapping
 * two large items in a separator. The layouts are small enough to work out by hand, with squares
 * given by their centres. Since moved items get new keys, the swap tests compare item ids and
 * positions, never keys from before the swap.
 */
#include "tivver/optimizer/disruption.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>
#include <string>

#include "../../geometry/tests/log_capture.hpp"
#include "optimizer_fixtures.hpp"

namespace tivver::optimizer {
namespace {

using tivver::testing::box_item;
using testing::placed;

constexpr float kPi = std::numbers::pi_v<float>;

// A 4 x 4, a 3 x 3 and four 1 x 1 squares in a 20 x 10 strip: hull areas 16, 9 and 4 x 1.
layout::SPInstance three_sizes() {
  return tivver::testing::instance(
      {{box_item(0, 4, 4), 1}, {box_item(1, 3, 3), 1}, {box_item(2, 1, 1), 4}},
      tivver::testing::strip(10, 20));
}

// Keeps the order of the keys, so a test can check the order of a selection too; the keys must
// still be valid in this layout.
std::vector<std::uint64_t> ids_of(const layout::Layout& layout,
                                  const std::vector<layout::PlacedItemKey>& keys) {
  std::vector<std::uint64_t> ids;
  for (const layout::PlacedItemKey key : keys) ids.push_back(layout.placed_item(key).item_id);
  return ids;
}

TEST(Disruption, SnapsToTheLargestAllowedAngleNotAbove) {
  using tivver::testing::angles;
  struct Case {
    layout::AllowedOrientations allowed;
    float candidate;
    float expected;
  };
  // No allowed orientations means angle 0, and a continuous range keeps the candidate. -0.1 counts
  // as 2 pi - 0.1, about 6.18, so the largest angle not above it is 3 pi / 2, about 4.71. The last
  // case shows that an equal angle qualifies and that the list need not be sorted.
  const Case cases[] = {
      {{}, 1.0f, 0.0f},
      {tivver::testing::continuous(), 1.0f, 1.0f},
      {angles({0, kPi / 2, kPi, 3 * kPi / 2}), 0.1f, 0.0f},
      {angles({0, kPi / 2, kPi, 3 * kPi / 2}), -0.1f, 3 * kPi / 2},
      {angles({0, kPi / 2, kPi, 3 * kPi / 2}), 1.6f, kPi / 2},
      {angles({kPi, 0}), kPi, kPi},
  };
  for (const Case& c : cases) {
    const layout::Item item = box_item(0, 2, 1, c.allowed);
    const geometry::DTransformation snapped =
        snap_to_allowed_transformation(geometry::DTransformation::create(c.candidate, {3, 4}), item);
    EXPECT_EQ(snapped.rotation, c.expected) << c.candidate;
    EXPECT_EQ(snapped.translation, (geometry::Point{3, 4}));
  }
}

TEST(Disruption, LargeItemsMakeUpTheFractionOfTheHullArea) {
  const layout::SPInstance instance = three_sizes();
  // The small square comes first in slot order, so the expected ids show that the selection is
  // returned by slot and not by size. For 0.75 the bound is 21.75: 16 falls short, 25 passes.
  const layout::SPProblem problem =
      placed(instance, {{2, {1, 1}}, {0, {5, 5}}, {1, {15, 5}}, {2, {3, 1}}});
  struct Case {
    float fraction;
    std::vector<std::uint64_t> ids;  // in slot order
  };
  // Total 29: 16 alone passes 0; 16 + 9 passes 0.75 x 29; nothing passes twice the total.
  const Case cases[] = {{0.0f, {0}}, {0.75f, {0, 1}}, {2.0f, {2, 0, 1, 2}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ids_of(problem.layout(), large_items(problem.layout(), instance, c.fraction)), c.ids)
        << c.fraction;
  }
}

TEST(Disruption, ContainedItemsHaveTheirPoleInside) {
  // The 4 x 4 spans 3 to 7 in both directions, so the centre at 5.5 lies inside and the one at 7.2
  // outside. The item asked about is not part of its own result.
  const layout::SPProblem problem = placed(
      three_sizes(), {{0, {5, 5}}, {2, {5.5f, 5.5f}}, {2, {7.2f, 5}}, {2, {12, 5}}, {1, {15, 5}}});
  std::vector<layout::PlacedItemKey> keys;
  // The slots are walked in the order of placement here, so keys[0] is the 4 x 4 and keys[3] the
  // lone square at 12, which holds nothing.
  problem.layout().placed_items().for_each(
      [&](layout::PlacedItemKey key, const layout::PlacedItem&) { keys.push_back(key); });
  // The square at 7.2 overlaps the big one's edge but its centre lies outside.
  EXPECT_EQ(find_contained_items(problem.layout(), keys[0]),
            (std::vector<layout::PlacedItemKey>{keys[1]}));
  EXPECT_TRUE(find_contained_items(problem.layout(), keys[3]).empty());
}

TEST(Disruption, SwapsTwoLargeItemsAndCarriesWhatRestsInside) {
  std::set<std::string> swaps_seen;
  // The generator decides which of the two large items goes first; several seeds are run so that
  // both orders come up, which the count of distinct log texts confirms at the end.
  for (const std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    geometry::testing::LogCapture log;
    Separator separator = Separator::build(
        placed(three_sizes(), {{0, {5, 5}}, {1, {15, 5}}, {2, {15.5f, 5}}, {2, {1, 9}}}),
        Xoshiro256PlusPlus::from_seed(seed), testing::quick_separator());
    disrupt_by_swap(separator, 0.75f);
    const std::string text = log.text();
    swaps_seen.insert(text);

    std::vector<std::pair<std::uint64_t, geometry::Point>> after;
    for (const auto& p : testing::placements(separator.problem())) {
      after.emplace_back(p.item_id, p.dt.translation);
    }
    // Swapping changes the slots, so the items are put into an order of id and then x. The loose
    // square at x = 1 comes before the carried one, whether that ends at 5.5 or 15.5.
    std::sort(after.begin(), after.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.x < b.second.x;
    });
    // The small square inside the 3 x 3 is carried to the 3 x 3's new place when the 3 x 3
    // goes first. When the 4 x 4 goes first, the square is carried there too, but then lies
    // inside the 3 x 3's new place and is carried back with it.
    const bool big_first =
        text == "info [EXPL] disrupting by swapping two large items (id: 0 <-> 1)\n";
    ASSERT_TRUE(big_first ||
                text == "info [EXPL] disrupting by swapping two large items (id: 1 <-> 0)\n")
        << text;
    const float small_x = big_first ? 15.5f : 5.5f;
    // The square at (1, 9) touches neither large item and has to stay where it is.
    const std::vector<std::pair<std::uint64_t, geometry::Point>> expected = {
        {0, {15, 5}}, {1, {5, 5}}, {2, {1, 9}}, {2, {small_x, 5}}};
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].first, expected[i].first) << seed;
      // Carried items go through composed float transformations, so positions are compared with a
      // tolerance.
      EXPECT_NEAR(after[i].second.x, expected[i].second.x, 1e-4) << seed << " " << i;
      EXPECT_NEAR(after[i].second.y, expected[i].second.y, 1e-4) << seed << " " << i;
    }
    // The tracker followed the moves one by one; a tracker built afresh from the layout has to
    // arrive at the same sum.
    EXPECT_EQ(separator.tracker().overlap_sum(),
              quantify::CollisionTracker::from_layout(separator.problem().layout()).overlap_sum());
  }
  EXPECT_EQ(swaps_seen.size(), 2u);
}

// Each copy has area 4, and 0.75 of the total 8 is 6, so one copy falls short and both count as
// large. After the swap the same two places are taken; y is 1 or 5 along with x, so x alone tells
// them apart.
TEST(Disruption, CopiesOfOneItemSwapWhenNothingElseDiffers) {
  Separator separator = Separator::build(
      placed(testing::squares(2, 2, 10, 10), {{0, {1, 1}}, {0, {5, 5}}}),
      Xoshiro256PlusPlus::from_seed(1), testing::quick_separator());
  disrupt_by_swap(separator, 0.75f);
  std::vector<float> xs;
  for (const auto& p : testing::placements(separator.problem())) xs.push_back(p.dt.translation.x);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{1, 5}));
}

}  // namespace
}  // namespace tivver::optimizer
