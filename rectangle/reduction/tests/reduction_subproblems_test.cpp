/*
 * Checks the rules that pack companions next to big items by calling fix_wide_items and
 * fix_large_items directly on a reduction built with reducing switched off, so no other rule has
 * touched the items first. The wide rule works in items(): it grows a rectangle to the bin's
 * length and records what it carries in copy_contents. The large rule moves items out into
 * fixed_bins(). Refusals are tested as well, since a call that returns false has to leave sizes,
 * removal marks and fixed bins as they were.
 */
#include "rectangle/reduction/reduction.hpp"
#include "reduction_support.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using testing::reduction_parameters;

// Both arguments are JSON fragments pasted in as they are: `bin` is one object, while `items` may
// hold several separated by commas. Their order gives the item type ids, from 0.
Instance bin_packing(const std::string& bin, const std::string& items)
{
    return read_instance(R"({"objective": "bin-packing", "bin_types": [)" + bin + R"(], "item_types": [)" + items
                         + "]}");
}

// A 7 x 4 item in a 10 x 10 bin leaves a strip of 10 - 7 = 3 by 4, which the 3 x 4 companion fills
// exactly, so the pair becomes one 10 x 4 item. The second case swaps the axes.
TEST(RectangleReductionSubproblems, AWideItemTakesTheItemThatFillsItsStrip)
{
    struct Case {
        std::string name;
        Direction direction;
        std::string items;
        Rectangle wide_rect;
        Point companion_corner;
    };
    const std::vector<Case> cases = {
        {"along x", Direction::X, R"({"x": 7, "y": 4, "oriented": true}, {"x": 3, "y": 4, "oriented": true})",
         {10, 4}, {7, 0}},
        {"along y", Direction::Y, R"({"x": 4, "y": 7, "oriented": true}, {"x": 4, "y": 3, "oriented": true})",
         {4, 10}, {0, 7}},
    };
    for (const Case& c : cases) {
        const Instance instance = bin_packing(R"({"x": 10, "y": 10, "copies": 3})", c.items);
        Reduction reduction(instance, reduction_parameters(false));
        EXPECT_TRUE(reduction.fix_wide_items(c.direction, 10, 10)) << c.name;
        const ReductionItemType& wide = reduction.items()[0];
        EXPECT_EQ(wide.rect, c.wide_rect) << c.name;
        // Assertions rather than expectations, because the lines below index into both vectors.
        ASSERT_EQ(wide.copy_contents.size(), 1u) << c.name;
        ASSERT_EQ(wide.copy_contents[0].size(), 1u) << c.name;
        EXPECT_EQ(wide.copy_contents[0][0].item_type_id, 1) << c.name;
        EXPECT_EQ(wide.copy_contents[0][0].bl_corner, c.companion_corner) << c.name;
        EXPECT_TRUE(reduction.items()[1].removed) << c.name;
        EXPECT_EQ(reduction.items()[1].copies, 0) << c.name;
    }
}

// Along x the companion would fit, as 7 + 3 = 10, but its height of 5 exceeds the strip's 4. It
// can still stand beside the wide item in a bin, so growing that item to 10 would rule out a valid
// packing.
TEST(RectangleReductionSubproblems, ACompanionThatDoesNotFitTheStripChangesNothing)
{
    const Instance instance = bin_packing(R"({"x": 10, "y": 10, "copies": 3})",
                                          R"({"x": 7, "y": 4, "oriented": true}, {"x": 3, "y": 5, "oriented": true})");
    Reduction reduction(instance, reduction_parameters(false));
    EXPECT_FALSE(reduction.fix_wide_items(Direction::X, 10, 10));
    EXPECT_EQ(reduction.items()[0].rect, (Rectangle{7, 4}));
    EXPECT_TRUE(reduction.items()[0].copy_contents.empty());
    EXPECT_FALSE(reduction.items()[1].removed);
}

// The three 7 x 4 copies leave three 3 x 4 strips, and the two 3 x 2 companions stack in the first
// of them, at y = 0 and y = 2.
TEST(RectangleReductionSubproblems, EveryCopyOfAWideItemBecomesAsLongAsTheBin)
{
    // All companions go into one strip: the first copy carries them, the others carry nothing.
    const Instance instance = bin_packing(R"({"x": 10, "y": 10, "copies": 3})",
                                          R"({"x": 7, "y": 4, "copies": 3, "oriented": true},
                                             {"x": 3, "y": 2, "copies": 2, "oriented": true})");
    Reduction reduction(instance, reduction_parameters(false));
    EXPECT_TRUE(reduction.fix_wide_items(Direction::X, 10, 10));
    const ReductionItemType& wide = reduction.items()[0];
    EXPECT_EQ(wide.rect, (Rectangle{10, 4}));
    // There is one entry per copy, including the copies that carry nothing.
    ASSERT_EQ(wide.copy_contents.size(), 3u);
    std::vector<Point> corners;
    for (const PlacedItem& placed : wide.copy_contents[0])
        corners.push_back(placed.bl_corner);
    // The order of the companions is not part of the check. Both have x = 7, so y alone settles
    // the sort.
    std::sort(corners.begin(), corners.end(), [](Point a, Point b) { return a.y < b.y; });
    EXPECT_EQ(corners, (std::vector<Point>{{7, 0}, {7, 2}}));
    EXPECT_TRUE(wide.copy_contents[1].empty());
    EXPECT_TRUE(wide.copy_contents[2].empty());
    EXPECT_TRUE(reduction.items()[1].removed);

    // Without any companion the item grows and carries nothing.
    const Instance alone = bin_packing(R"({"x": 10, "y": 10})",
                                       R"({"x": 7, "y": 4, "oriented": true}, {"x": 5, "y": 5})");
    // The 5 x 5 item cannot stand beside the wide one, as 7 + 5 = 12 exceeds 10, so growing loses
    // no packing.
    Reduction grown(alone, reduction_parameters(false));
    EXPECT_TRUE(grown.fix_wide_items(Direction::X, 10, 10));
    EXPECT_EQ(grown.items()[0].rect, (Rectangle{10, 4}));
    // A single empty entry for the one copy, which differs from the untouched state, where the
    // vector itself is empty.
    EXPECT_EQ(grown.items()[0].copy_contents, (std::vector<PlacedItems>(1)));
    EXPECT_FALSE(grown.items()[1].removed);
}

// Two 6 x 6 items cannot share a 10 x 10 bin, as 6 + 6 = 12. With two bins each gets its own at
// the origin; with one bin the rule fixes nothing, not even the first copy.
TEST(RectangleReductionSubproblems, LargeItemsAloneGetBinsOfTheirOwn)
{
    for (const BinCount bins : {2, 1}) {
        const Instance instance = bin_packing(R"({"x": 10, "y": 10, "copies": )" + std::to_string(bins) + "}",
                                              R"({"x": 6, "y": 6, "copies": 2, "oriented": true})");
        Reduction reduction(instance, reduction_parameters(false));
        EXPECT_EQ(reduction.fix_large_items(10, 10), bins == 2) << bins;
        ASSERT_EQ(reduction.fixed_bins().size(), bins == 2 ? 2u : 0u) << bins;
        for (const PlacedItems& bin : reduction.fixed_bins()) {
            ASSERT_EQ(bin.size(), 1u);
            EXPECT_EQ(bin[0].item_type_id, 0);
            EXPECT_EQ(bin[0].bl_corner, (Point{0, 0}));
        }
    }
}

// The areas 36 + 40 + 24 add up to the bin's 100: the 4 x 10 item stands to the right of the 6 x 6
// one and the 6 x 4 item lies above it. One bin therefore takes all three types.
TEST(RectangleReductionSubproblems, ALargeItemTakesTheItemsThatShareItsBin)
{
    const Instance instance = bin_packing(R"({"x": 10, "y": 10, "copies": 3})",
                                          R"({"x": 6, "y": 6, "oriented": true}, {"x": 4, "y": 10, "oriented": true},
                                             {"x": 6, "y": 4, "oriented": true})");
    Reduction reduction(instance, reduction_parameters(false));
    EXPECT_TRUE(reduction.fix_large_items(10, 10));
    ASSERT_EQ(reduction.fixed_bins().size(), 1u);
    std::vector<ItemTypeId> ids;
    for (const PlacedItem& placed : reduction.fixed_bins()[0])
        ids.push_back(placed.item_type_id);
    // Sorted because only the contents of the bin matter here, not the order of placing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<ItemTypeId>{0, 1, 2}));
    for (const ReductionItemType& state : reduction.items())
        EXPECT_TRUE(state.removed);
}

// Each 6 x 6 copy pairs with a 4 x 10 one, which takes two bins where only one exists. The rule
// must refuse as a whole: fixing one pair and leaving the other would also fail the checks below.
TEST(RectangleReductionSubproblems, LargeItemsWithCompanionsNeedABinEach)
{
    const Instance instance = bin_packing(R"({"x": 10, "y": 10, "copies": 1})",
                                          R"({"x": 6, "y": 6, "copies": 2, "oriented": true},
                                             {"x": 4, "y": 10, "copies": 2, "oriented": true})");
    Reduction reduction(instance, reduction_parameters(false));
    EXPECT_FALSE(reduction.fix_large_items(10, 10));
    EXPECT_TRUE(reduction.fixed_bins().empty());
    EXPECT_FALSE(reduction.items()[0].removed);
    EXPECT_FALSE(reduction.items()[1].removed);
}

}  // namespace
}  // namespace packing::rectangle
