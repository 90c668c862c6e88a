/*
 * Runs whole reductions and checks both directions: what the constructor leaves in the reduced
 * instance, and how unreduce_solution turns a solution of that instance back into one of the
 * input. A typical test reads an instance, constructs the Reduction, builds a solution by hand
 * against reduction.instance(), and compares the mapped result through placements(). Item type ids
 * in a hand-built solution are those of the reduced instance, whereas the expected placements use
 * the ids of the input. Comparisons are sensitive to the order of bins and of items within a bin,
 * so they pin down the order in which the mapping emits them.
 */
#include "rectangle/reduction/reduction.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "reduction_support.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using testing::reduction_parameters;

// A placed item of a solution, for comparing whole bins.
struct Placement {
    ItemTypeId item_type_id;
    Point corner;
    bool rotate;

    // Lets whole vectors of bins be compared with ==; an item with the right position but another
    // turn counts as different.
    bool operator==(const Placement&) const = default;
};

// Writes out a bin with several copies once per copy, so a bin stored with copies = 2 equals two
// single bins with the same items. Bins and items keep the solution's order.
std::vector<std::vector<Placement>> placements(const Solution& solution)
{
    std::vector<std::vector<Placement>> bins;
    for (const SolutionBin& bin : solution.bins()) {
        for (BinCount copy = 0; copy < bin.copies; ++copy) {
            bins.emplace_back();
            for (const SolutionItem& item : bin.items)
                bins.back().push_back({item.item_type_id, item.bl_corner, item.rotate});
        }
    }
    return bins;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Placement. An item prints as {1 at (4, 0)}, with "turned" added when it is
// rotated.
void PrintTo(const Placement& placement, std::ostream* os)
{
    *os << "{" << placement.item_type_id << " at (" << placement.corner.x << ", " << placement.corner.y << ")"
        << (placement.rotate ? " turned}" : "}");
}

// Item types 1 and 2 agree in every field given, so they would be natural to merge; the count of
// three below shows that they stay apart when reducing is off.
TEST(RectangleReduction, SwitchedOffTheReducedInstanceIsTheInput)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10, "copies": 2, "cost": 3,
                       "resources": [{"capacity": 5, "consumptions": [{"item_type_id": 1, "consumption": 2}]}]},
                      {"x": 8, "y": 12, "eligibility_ids": [4]}],
        "item_types": [{"x": 10, "y": 10, "profit": 7, "copies": 2, "copies_min": 1},
                       {"x": 3, "y": 3, "profit": 2, "oriented": true, "eligibility_id": 4, "weight": 1.5},
                       {"x": 3, "y": 3, "profit": 2, "oriented": true, "eligibility_id": 4, "weight": 1.5}]})");
    const Reduction reduction(instance, reduction_parameters(false));
    const Instance& reduced = reduction.instance();
    EXPECT_FALSE(reduction.infeasible());
    EXPECT_EQ(reduction.number_of_fixed_bins(), 0);
    ASSERT_EQ(reduced.number_of_bin_types(), 2);
    for (BinTypeId id = 0; id < 2; ++id) {
        EXPECT_EQ(reduced.bin_type(id).rect, instance.bin_type(id).rect);
        EXPECT_EQ(reduced.bin_type(id).copies, instance.bin_type(id).copies);
        EXPECT_EQ(reduced.bin_type(id).cost, instance.bin_type(id).cost);
        EXPECT_EQ(reduced.bin_type(id).eligibility_ids, instance.bin_type(id).eligibility_ids);
    }
    ASSERT_EQ(reduced.number_of_item_types(), 3);
    for (ItemTypeId id = 0; id < 3; ++id) {
        const ItemType& expected = instance.item_type(id);
        const ItemType& actual = reduced.item_type(id);
        EXPECT_EQ(actual.rect, expected.rect);
        EXPECT_EQ(actual.copies, expected.copies);
        EXPECT_EQ(actual.copies_min, expected.copies_min);
        EXPECT_EQ(actual.profit, expected.profit);
        EXPECT_EQ(actual.oriented, expected.oriented);
        EXPECT_EQ(actual.weight, expected.weight);
        EXPECT_EQ(actual.eligibility_id, expected.eligibility_id);
        // Compares only how many consumptions there are, not their values.
        EXPECT_EQ(reduced.resource_consumptions(id, 0).size(), instance.resource_consumptions(id, 0).size());
    }

    // The solution uses a bin with two copies, a turned item and two items side by side, so that
    // copies, rotation and corners all have to survive the way back.
    SolutionBuilder builder(reduced);
    const BinPos first = builder.add_bin(0, 2);
    builder.add_item(first, 0, {0, 0}, true);
    const BinPos second = builder.add_bin(1, 1);
    builder.add_item(second, 1, {0, 0}, false);
    builder.add_item(second, 2, {3, 0}, false);
    const Solution solution = builder.build();
    EXPECT_EQ(placements(reduction.unreduce_solution(solution)), placements(solution));
}

// Of the five bins, one goes to the 10 x 10 item and one to the pair, as 4 + 6 = 10 fills the
// width, which leaves 3 copies and no items.
TEST(RectangleReduction, FixedBinsComeBackInTheirOrder)
{
    // A bin-filling item, a pair that fills a bin, and no item left.
    const std::string document = R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10, "copies": 5}],
        "item_types": [{"x": 10, "y": 10}, {"x": 4, "y": 10, "oriented": true}, {"x": 6, "y": 10, "oriented": true}]})";
    const Instance instance = read_instance(document);

    // Switched off so that the pair is not absorbed by the 6 x 10 item first; the second half of
    // the test covers that path.
    ReductionParameters without_subproblems = reduction_parameters();
    without_subproblems.use_wide_items = false;
    without_subproblems.use_large_items = false;
    const Reduction reduction(instance, without_subproblems);
    EXPECT_EQ(reduction.instance().number_of_item_types(), 0);
    EXPECT_EQ(reduction.instance().bin_type(0).copies, 3);
    EXPECT_EQ(reduction.number_of_fixed_bins(), 2);
    // The reduced instance has no items, so an empty solution is enough: both bins in the result
    // come from the reduction itself.
    const Solution solution = reduction.unreduce_solution(Solution(reduction.instance()));
    EXPECT_EQ(placements(solution),
              (std::vector<std::vector<Placement>>{{{0, {0, 0}, false}}, {{1, {0, 0}, false}, {2, {4, 0}, false}}}));
    EXPECT_TRUE(solution.feasible());

    // With every rule the 6 x 10 item takes the 4 x 10 one into its strip, and the large items
    // get bins of their own.
    const Reduction full(instance, reduction_parameters());
    EXPECT_EQ(full.instance().number_of_item_types(), 0);
    // Both bins now come from the large item rule, so they are found in fixed_bins() and this list
    // stays empty.
    EXPECT_TRUE(full.single_item_bins().empty());
    EXPECT_EQ(full.fixed_bins().size(), 2u);
    // The 6 x 10 item carries the other one, so it comes first at x = 0 with its companion at x =
    // 6. Above, the 4 x 10 item was at 0 and the 6 x 10 one at 4.
    EXPECT_EQ(placements(full.unreduce_solution(Solution(full.instance()))),
              (std::vector<std::vector<Placement>>{{{0, {0, 0}, false}}, {{2, {0, 0}, false}, {1, {6, 0}, false}}}));
}

// The two types are alike and merge into one with 2 + 3 = 5 copies. On the way back the placements
// are dealt out in the solution's order: the first two become type 0, the next three type 1.
TEST(RectangleReduction, MergedCopiesMapBackInTheSolutionsOrder)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 10, "y": 10, "copies": 2, "oriented": true},
                       {"x": 10, "y": 10, "copies": 3, "oriented": true}]})");
    const Reduction reduction(instance, reduction_parameters());
    // An assertion, since the next line reads item type 0 and the solution below places five
    // copies of it.
    ASSERT_EQ(reduction.instance().number_of_item_types(), 1);
    ASSERT_EQ(reduction.instance().item_type(0).copies, 5);
    SolutionBuilder builder(reduction.instance());
    const BinPos bin_pos = builder.add_bin(0, 1);
    for (Length x = 0; x < 50; x += 10)
        builder.add_item(bin_pos, 0, {x, 0}, false);
    const Solution unreduced = reduction.unreduce_solution(builder.build());
    EXPECT_EQ(placements(unreduced), (std::vector<std::vector<Placement>>{{{0, {0, 0}, false},
                                                                           {0, {10, 0}, false},
                                                                           {1, {20, 0}, false},
                                                                           {1, {30, 0}, false},
                                                                           {1, {40, 0}, false}}}));
    EXPECT_TRUE(unreduced.feasible());
}

// A fixed bin is taken from both bounds of its bin type, so 3 copies with a minimum of 3 become 2
// and 2.
TEST(RectangleReduction, FixedBinsLeaveTheBinType)
{
    struct Case {
        std::string bin;
        bool infeasible;
        // Expected bounds of the bin type in the reduced instance, not those of the input.
        BinCount copies;
        BinCount copies_min;
    };
    // In the second case the only bin is used up while four items still need one, so the reduction
    // is infeasible. The bin type then still shows 1 copy rather than 0.
    const std::vector<Case> cases = {
        {R"({"x": 10, "y": 10, "copies": 3, "copies_min": 3})", false, 2, 2},
        {R"({"x": 10, "y": 10, "copies": 1})", true, 1, 0},
    };
    for (const Case& c : cases) {
        // The 10 x 10 item fills a bin; the four 3 x 3 items stay.
        const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [)" + c.bin + R"(],
            "item_types": [{"x": 10, "y": 10}, {"x": 3, "y": 3, "copies": 4}]})");
        const Reduction reduction(instance, reduction_parameters());
        EXPECT_EQ(reduction.number_of_fixed_bins(), 1) << c.bin;
        EXPECT_EQ(reduction.infeasible(), c.infeasible) << c.bin;
        EXPECT_EQ(reduction.instance().bin_type(0).copies, c.copies) << c.bin;
        EXPECT_EQ(reduction.instance().bin_type(0).copies_min, c.copies_min) << c.bin;
        // Counts copies, not types: the one remaining type has four.
        EXPECT_EQ(reduction.instance().number_of_items(), 4) << c.bin;
    }
}

// The 30 x 50 item spans the full height of the 100 x 50 bin, so it is cut off as a strip at the
// left edge and the reduced bin is 100 - 30 = 70 wide.
TEST(RectangleReduction, EdgeStripsShiftTheRestOfTheSingleBin)
{
    const Instance instance = read_instance(R"({"objective": "feasibility", "bin_types": [{"x": 100, "y": 50}],
        "item_types": [{"x": 30, "y": 50, "oriented": true}, {"x": 10, "y": 10, "copies": 7}]})");
    const Reduction reduction(instance, reduction_parameters());
    ASSERT_FALSE(reduction.infeasible());
    EXPECT_EQ(reduction.instance().bin_type(0).rect, (Rectangle{70, 50}));
    ASSERT_EQ(reduction.instance().number_of_item_types(), 1);
    SolutionBuilder builder(reduction.instance());
    // Item type 0 here is type 1 of the input, as the strip's type is gone. Its x = 10 in the
    // reduced bin becomes 10 + 30 = 40 in the input's bin, and the strip item follows after it at
    // the origin.
    builder.add_item(builder.add_bin(0, 1), 0, {10, 0}, false);
    EXPECT_EQ(placements(reduction.unreduce_solution(builder.build())),
              (std::vector<std::vector<Placement>>{{{1, {40, 0}, false}, {0, {0, 0}, false}}}));
    // Without a bin in the reduced solution the strips still get theirs.
    EXPECT_EQ(placements(reduction.unreduce_solution(Solution(reduction.instance()))),
              (std::vector<std::vector<Placement>>{{{0, {0, 0}, false}}}));
}

// Both halves use the same two 6 x 6 items, so the bin types alone make the difference. With a
// second type the items keep their size and no bin is fixed, although a single 10 x 10 type gives
// each copy a bin of its own, as 6 + 6 = 12 exceeds 10.
TEST(RectangleReduction, SeveralBinTypesRunNoPerIterationRule)
{
    const std::string items = R"("item_types": [{"x": 6, "y": 6, "copies": 2, "oriented": true}]})";
    const Instance two_bin_types = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}, {"x": 12, "y": 12, "copies": 5}], )" + items);
    const Reduction kept(two_bin_types, reduction_parameters());
    EXPECT_EQ(kept.number_of_fixed_bins(), 0);
    EXPECT_EQ(kept.instance().number_of_items(), 2);
    EXPECT_EQ(kept.instance().item_type(0).rect, (Rectangle{6, 6}));

    const Instance one_bin_type = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}], )" + items);
    const Reduction fixed(one_bin_type, reduction_parameters());
    EXPECT_EQ(fixed.number_of_fixed_bins(), 2);
    EXPECT_EQ(fixed.instance().number_of_items(), 0);
}

// With time left, the 10 x 10 item would fill a bin and the two 3 x 3 types would merge. Here
// neither happens and all three types remain.
TEST(RectangleReduction, AnEndedTimerKeepsWhatIsDone)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10, "copies": 5}],
        "item_types": [{"x": 10, "y": 10}, {"x": 3, "y": 3, "copies": 2}, {"x": 3, "y": 3, "copies": 2}]})");
    ReductionParameters parameters = reduction_parameters();
    // Already true before the reduction is constructed, so the timer has ended from the start. The
    // timer is handed the flag's address, so the flag must live as long as the reduction may ask
    // for it.
    const std::atomic<bool> ended = true;
    parameters.timer.add_end_boolean(&ended);
    const Reduction reduction(instance, parameters);
    EXPECT_EQ(reduction.number_of_fixed_bins(), 0);
    EXPECT_EQ(reduction.instance().number_of_item_types(), 3) << "no merging after the end";
}

}  // namespace
}  // namespace packing::rectangle
