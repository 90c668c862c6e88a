#include "rectangle/benders/triplets.hpp"

#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace packing::rectangle {
namespace {

struct Item {
    Length x;
    Length y;
    bool oriented;
};

Instance make(Length width, Length height, const std::vector<Item>& items)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(width, height), 3);
    for (const Item& item : items)
        builder.set_item_type_copies(builder.add_item_type(item.x, item.y, item.oriented), 4);
    return builder.build();
}

TEST(TripletPlacement, ArrangementsAndOrder)
{
    // Only a row fits: 3 + 4 + 2 across 9, all one unit high.
    const Instance row = make(9, 1, {{3, 1, true}, {4, 1, true}, {2, 1, true}});
    const Solution solution = find_triplet_placement(row, 0, {{0, 1}, {1, 1}, {2, 1}});
    ASSERT_EQ(solution.number_of_different_bins(), 1);
    const auto& items = solution.bin(0).items;
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].bl_corner, (Point{0, 0}));
    EXPECT_EQ(items[1].bl_corner, (Point{3, 0}));
    EXPECT_EQ(items[2].bl_corner, (Point{7, 0}));
    EXPECT_EQ(solution.number_of_items(), 3);

    // (t, 2), (s, 1): placed t, t, s; no rotation when the unrotated orientations fit.
    const Instance mixed = make(10, 10, {{5, 5, false}, {10, 5, false}});
    const Solution two_and_one = find_triplet_placement(mixed, 0, {{0, 2}, {1, 1}});
    ASSERT_EQ(two_and_one.number_of_different_bins(), 1);
    const auto& placed = two_and_one.bin(0).items;
    EXPECT_EQ(placed[0].item_type_id, 0);
    EXPECT_EQ(placed[1].item_type_id, 0);
    EXPECT_EQ(placed[2].item_type_id, 1);
    for (const SolutionItem& item : placed)
        EXPECT_FALSE(item.rotate);
    EXPECT_EQ(two_and_one.number_of_items(), 3);

    // An oriented item type never turns: three 6 × 2 oriented do not fit a 4 × 18 bin.
    const Instance oriented = make(4, 18, {{6, 2, true}});
    EXPECT_EQ(oriented.number_of_item_types(), 1);
    EXPECT_EQ(find_triplet_placement(make(7, 18, {{6, 2, true}}), 0, {{0, 3}}).number_of_different_bins(), 1);
    EXPECT_EQ(find_triplet_placement(make(7, 5, {{6, 2, true}}), 0, {{0, 3}}).number_of_different_bins(), 0);

    EXPECT_EQ(testing::refusal_text([&] { find_triplet_placement(mixed, 0, {{0, 4}}); }),
              ": 'selected_items' must sum to exactly 3 item copies; found 4.");
}

TEST(IncompatibleTriplets, OnlyTripletsTooWideOrTooHigh)
{
    // Three squares of 6 in 10 × 10: incompatible.
    const Instance squares = make(10, 10, {{6, 6, false}, {4, 4, false}, {3, 3, false}, {2, 2, false}});
    EXPECT_EQ(find_incompatible_triplets(squares, 0, {{0, 3}}), (std::vector<Triplet>{{0, 0, 0}}));
    // One type of 2 copies: nothing; two distinct types: no sweep over distinct types.
    EXPECT_TRUE(find_incompatible_triplets(squares, 0, {{0, 2}}).empty());
    EXPECT_EQ(find_incompatible_triplets(squares, 0, {{0, 2}, {1, 1}}), (std::vector<Triplet>{{0, 0, 1}}));
    // 4 + 3 + 2 ≤ 10 both ways: never reported.
    EXPECT_TRUE(find_incompatible_triplets(squares, 0, {{1, 1}, {2, 1}, {3, 1}}).empty());
    // 6, 4, 3: wider than 10 together, yet 6 beside 4 over... 6 + 4 = 10 wide, 3 above: fits.
    EXPECT_TRUE(find_incompatible_triplets(squares, 0, {{0, 1}, {1, 1}, {2, 1}}).empty());
}

}  // namespace
}  // namespace packing::rectangle
