/*
 * Runs the greedy skyline packing on small JSON instances and checks its solutions without relying
 * on the packer's own bookkeeping. For a table of objectives, each solution has its geometry
 * recomputed from item corners, rotation flags and type sizes, then its feasibility and, where the
 * case asks for it, its item and bin counts. Two cases are packed again to check profit and
 * length. A second test covers the two ways of falling short: an empty optional for an unhandled
 * constraint, and a partial solution when time has run out.
 */
#include "rectangle/optimizer/greedy_skyline.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// An axis-parallel rectangle as it lies in the bin: lower corner, then extents with any rotation
// already applied.
struct Placed {
    Length x, y, lx, ly;
};

// The comparisons are strict, so rectangles that share just an edge do not overlap: squares of 50
// at x = 0 and x = 50 give 50 < 50, which is false. With <= every tight packing would fail.
bool overlap(const Placed& a, const Placed& b)
{
    return a.x < b.x + b.lx && b.x < a.x + a.lx && a.y < b.y + b.ly && b.y < a.y + a.ly;
}

// Every item inside its bin, off the bin's defects and off every other item of its bin, and
// turned only when its type may turn.
void expect_valid_geometry(const Solution& solution)
{
    const Instance& instance = solution.instance();
    for (const SolutionBin& bin : solution.bins()) {
        const BinType& bin_type = instance.bin_type(bin.bin_type_id);
        std::vector<Placed> placed;
        for (const SolutionItem& item : bin.items) {
            const ItemType& item_type = instance.item_type(item.item_type_id);
            EXPECT_FALSE(item.rotate && item_type.oriented);
            // A turned item swaps its extents: a 30 × 90 item occupies 90 × 30, which is how it
            // fits a bin 60 high.
            const Placed rectangle{item.bl_corner.x, item.bl_corner.y, item.rotate ? item_type.rect.y : item_type.rect.x,
                                   item.rotate ? item_type.rect.x : item_type.rect.y};
            EXPECT_GE(rectangle.x, 0);
            EXPECT_GE(rectangle.y, 0);
            // Equality is allowed, since an item may end exactly on the bin's edge.
            EXPECT_LE(rectangle.x + rectangle.lx, bin_type.rect.x);
            EXPECT_LE(rectangle.y + rectangle.ly, bin_type.rect.y);
            for (const Defect& defect : bin_type.defects)
                EXPECT_FALSE(overlap(rectangle, {defect.pos.x, defect.pos.y, defect.rect.x, defect.rect.y}));
            // Comparing with the items placed earlier covers each pair once; the rectangle joins
            // the list afterwards, or it would overlap itself.
            for (const Placed& other : placed)
                EXPECT_FALSE(overlap(rectangle, other));
            placed.push_back(rectangle);
        }
    }
}

TEST(RectangleGreedySkyline, PacksEveryHandledObjectiveValidly)
{
    struct Case {
        const char* what;
        std::string instance;
        bool complete;  // every item placed
        BinCount bins;  // -1: not checked
    };
    // The order matters: the checks after the loop pick the knapsack and the strip by index 4 and
    // 5, so new cases belong at the end. In the variable-sized case the large bin costs 50 / 10000
    // = 0.005 per unit of area against 30 / 2500 = 0.012, and holds four squares of 40, so six
    // squares take two bins.
    const Case cases[] = {
        {"bin packing, one type, four a bin",
         R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 10}],
             "item_types": [{"x": 50, "y": 50, "copies": 12}]})",
         true, 3},
        {"mixed sizes, some only fit turned",
         R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 60, "copies": 20}],
             "item_types": [{"x": 30, "y": 90, "copies": 5}, {"x": 40, "y": 20, "copies": 7, "oriented": true},
                            {"x": 13, "y": 17, "copies": 30}]})",
         true, -1},
        {"defects are avoided",
         R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 10,
             "defects": [{"x": 40, "y": 0, "width": 20, "height": 20}, {"x": 0, "y": 45, "width": 100, "height": 5}]}],
             "item_types": [{"x": 25, "y": 25, "copies": 20}]})",
         true, -1},
        {"variable-sized bins, cheapest per area first",
         R"({"objective": "variable-sized-bin-packing", "bin_types": [{"x": 100, "y": 100, "cost": 50, "copies": 5},
             {"x": 50, "y": 50, "cost": 30, "copies": 5}], "item_types": [{"x": 40, "y": 40, "copies": 6}]})",
         true, 2},
        {"knapsack keeps what fits, the densest first",
         R"({"objective": "knapsack", "bin_types": [{"x": 100, "y": 100}],
             "item_types": [{"x": 60, "y": 60, "profit": 100, "copies": 3}, {"x": 40, "y": 40, "profit": 200, "copies": 4}]})",
         false, 1},
        {"open dimension x fills along x",
         R"({"objective": "open-dimension-x", "bin_types": [{"x": 10000, "y": 100}],
             "item_types": [{"x": 30, "y": 50, "copies": 9, "oriented": true}]})",
         true, 1},
        {"leftovers along x",
         R"({"objective": "bin-packing-with-leftovers", "leftover_mode": "x",
             "bin_types": [{"x": 300, "y": 150, "copies": 4}], "item_types": [{"x": 101, "y": 71, "copies": 12}]})",
         true, -1},
    };
    opttools::Timer timer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Instance instance = read_instance(c.instance);
        const std::optional<Solution> solution = greedy_skyline_packing(instance, timer);
        // The optional is dereferenced below, so a missing value has to end the test here.
        ASSERT_TRUE(solution.has_value());
        expect_valid_geometry(*solution);
        EXPECT_TRUE(solution->feasible());
        // The knapsack places four of its seven items and is still feasible, so the full count is
        // not asked of it.
        if (c.complete) {
            EXPECT_EQ(solution->number_of_items(), instance.number_of_items());
        }
        if (c.bins >= 0) {
            EXPECT_EQ(solution->number_of_bins(), c.bins);
        }
    }

    // The knapsack took the four dense items first; no large one fits beside them.
    const Instance knapsack = read_instance(cases[4].instance);
    // Four squares at profit 200 each. The loop has already asserted that this instance yields a
    // solution.
    EXPECT_EQ(greedy_skyline_packing(knapsack, timer)->profit(), 800);
    // The strip of height 100 holds two rows of 30 × 50: five columns are 150 long.
    const Instance strip = read_instance(cases[5].instance);
    EXPECT_EQ(greedy_skyline_packing(strip, timer)->x_max(), 150);
}

TEST(RectangleGreedySkyline, LeavesWhatItDoesNotHandleAndStopsWithTheTimer)
{
    const Instance unloading = read_instance(R"({"objective": "bin-packing", "unloading_constraint": "increasing-x",
        "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 50, "y": 50}]})");
    // An empty optional means the instance is not handled, unlike running out of time, which still
    // returns a solution.
    EXPECT_FALSE(greedy_skyline_packing(unloading, opttools::Timer()).has_value());

    // Many items and an ended timer: what was placed before the first look at the timer, no
    // more.
    const Instance many = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 1000, "y": 1000,
        "copies": 100000}], "item_types": [{"x": 10, "y": 10, "copies": 100000}]})");
    opttools::Timer ended;
    ended.time_limit = 0;
    const std::optional<Solution> partial = greedy_skyline_packing(many, ended);
    ASSERT_TRUE(partial.has_value());
    // The timer must therefore be looked at before the thousandth item is placed.
    EXPECT_LT(partial->number_of_items(), 1000);
    // Bin packing needs every item, so a partial packing is infeasible.
    EXPECT_FALSE(partial->feasible());
    // The same instance with a default timer shows that the short count above came from the time
    // limit.
    const std::optional<Solution> full = greedy_skyline_packing(many, opttools::Timer());
    EXPECT_EQ(full->number_of_items(), 100000);
    // A bin holds 100 × 100 = 10000 items, so ten bins leave no gap at all.
    EXPECT_EQ(full->number_of_bins(), 10);
}

}  // namespace
}  // namespace packing::rectangle
