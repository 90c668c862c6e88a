/*
 * Checks the order that operator< sets between two solutions, objective by objective: a < b holds
 * when b is the better one. The tests read or build an instance, make solutions of it that differ
 * in one respect, and compare them, often in both directions, because a strict order must answer
 * false one way when it answers true the other, and false both ways on a tie. The instance has to
 * exist first, since builders and solutions are made from it. Objectives that have no comparison
 * must end in a logic error instead of an answer.
 */
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// A solution of `bins` bins of type 0, each holding one item of `item_type_id` at (x, 0).
Solution solution_with(const Instance& instance, BinCount bins, ItemTypeId item_type_id, Length x = 0)
{
    // Each pass adds a separate entry of one copy and hands the position returned by add_bin
    // straight to add_item, so bins = 2 gives two entries with one item apiece. With bins = 0 the
    // result is an empty solution.
    SolutionBuilder builder(instance);
    for (BinCount bin = 0; bin < bins; ++bin)
        builder.add_item(builder.add_bin(0, 1), item_type_id, {x, 0}, false);
    return builder.build();
}

TEST(RectangleSolutionComparison, BinPacking)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}], "item_types": [{"x": 10, "y": 10, "copies": 1}]})");
    // A solution with k bins: one holds the item, the others are empty.
    const auto with_bins = [&](BinCount bins) {
        SolutionBuilder builder(instance);
        builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
        // The empty bins form one entry of bins - 1 copies: 4 gives entries of 1 and 3 copies. The
        // test keeps a lone bin from asking for an entry of 0 copies.
        if (bins > 1)
            builder.add_bin(0, bins - 1);
        return builder.build();
    };
    const Solution three = with_bins(3);
    const Solution four = with_bins(4);
    // Both place the item and stay within the 5 copies of the bin type, so the number of bins
    // decides and the smaller one wins.
    EXPECT_TRUE(four < three);
    EXPECT_FALSE(three < four);
    EXPECT_FALSE(three < with_bins(3));

    // Any feasible solution beats an infeasible one, and nothing beats a feasible one unless feasible.
    const Solution empty(instance);
    // The item has to be packed under this objective, so a solution without bins is infeasible. It
    // uses 0 bins and would win on the count if feasibility were not compared first.
    EXPECT_FALSE(empty.feasible());
    EXPECT_TRUE(empty < four);
    EXPECT_FALSE(four < empty);
    EXPECT_FALSE(empty < Solution(instance));
}

TEST(RectangleSolutionComparison, BinPackingWithLeftovers)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing-with-leftovers",
        "bin_types": [{"x": 100, "y": 100, "copies": 3}], "item_types": [{"x": 10, "y": 10}]})");
    const Solution near_the_origin = solution_with(instance, 1, 0, 0);   // leftover 10000 - 100
    const Solution further_out = solution_with(instance, 1, 0, 10);      // leftover 10000 - 200
    // One bin each, so the leftover decides. The used rectangle runs from the bin's origin to the
    // furthest item edges: 10 x 10 = 100 for the first and 20 x 10 = 200 for the second, which
    // leaves 9900 against 9800.
    EXPECT_TRUE(further_out < near_the_origin);
    EXPECT_FALSE(near_the_origin < further_out);
    EXPECT_FALSE(near_the_origin < solution_with(instance, 1, 0, 0));
}

TEST(RectangleSolutionComparison, LeftoverTieBreakIsAbsolute)
{
    // Mode "x": the leftover is the strip to the right of the last bin's items.
    const Instance instance = read_instance(R"({"objective": "bin-packing-with-leftovers", "leftover_mode": "x",
        "bin_types": [{"x": 100, "y": 1, "copies": 2}], "item_types": [{"x": 10, "y": 1}]})");
    const Solution at_the_origin = solution_with(instance, 1, 0, 0);
    const Solution one_further = solution_with(instance, 1, 0, 1);
    // The item ends at x = 10 or x = 11, leaving strips of 90 and 89. That single unit must be
    // enough to decide.
    EXPECT_EQ(at_the_origin.leftover_value() - one_further.leftover_value(), 1.0);
    EXPECT_TRUE(one_further < at_the_origin);
    EXPECT_FALSE(at_the_origin < one_further);
    EXPECT_FALSE(at_the_origin < solution_with(instance, 1, 0, 0));

    // Two bins lose to one whatever their leftover.
    SolutionBuilder two_bins(instance);
    // The empty bin goes in first so that the item lies in the last bin, the one whose leftover
    // counts. There it ends at 90 + 10 = 100 and leaves no strip.
    two_bins.add_bin(0, 1);
    two_bins.add_item(two_bins.add_bin(0, 1), 0, {90, 0}, false);
    EXPECT_TRUE(two_bins.build() < one_further);
}

TEST(RectangleSolutionComparison, KnapsackProfitsWithinTheRelativeTolerance)
{
    // `current` is the profit of item type 0 and `candidate` that of item type 1;
    // `candidate_better` says whether the solution holding type 1 must win.
    struct Case {
        double current;
        double candidate;
        bool candidate_better;
    };
    // 100.00005 is off 100 by 5e-7 of its value and must tie in both directions; 100.001 is off by
    // 1e-5 and must win. The tolerance therefore has to lie between these two ratios. The last
    // case starts from profit 0, where a margin scaled by the current profit alone would vanish.
    const std::vector<Case> cases = {
        {100.0, 100.00005, false},
        {100.00005, 100.0, false},
        {100.0, 100.001, true},
        {100.001, 100.0, false},
        {0.0, 1.0, true},
    };
    for (const Case& c : cases) {
        // std::to_string writes six decimals, so 100.00005 arrives as 100.000050. A difference
        // below 0.000001 would be lost here and the case would compare equal numbers.
        const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
            "item_types": [{"x": 1, "y": 1, "profit": )" + std::to_string(c.current) + R"(},
                           {"x": 1, "y": 1, "profit": )" + std::to_string(c.candidate) + "}]}");
        // Both solutions hold one 1 x 1 item at the origin of one bin, so nothing but the profit
        // can decide.
        EXPECT_EQ(solution_with(instance, 1, 0) < solution_with(instance, 1, 1), c.candidate_better)
            << c.current << " vs " << c.candidate;
    }
}

TEST(RectangleSolutionComparison, OpenDimensionsVariableSizesAndFeasibility)
{
    const Instance open_x = read_instance(R"({"objective": "open-dimension-x",
        "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 10, "y": 20}]})");
    // The item is 10 wide, so it reaches x = 15 from 5 and x = 10 from 0; the shorter extent wins.
    EXPECT_TRUE(solution_with(open_x, 1, 0, 5) < solution_with(open_x, 1, 0, 0));
    EXPECT_FALSE(solution_with(open_x, 1, 0, 0) < solution_with(open_x, 1, 0, 0));

    const Instance open_y = read_instance(R"({"objective": "open-dimension-y",
        "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 10, "y": 20}]})");
    // solution_with keeps y at 0, so these two are built by hand. The item is 20 high and reaches
    // y = 20 here, y = 50 in the other.
    SolutionBuilder lower(open_y);
    lower.add_item(lower.add_bin(0, 1), 0, {0, 0}, false);
    SolutionBuilder higher(open_y);
    higher.add_item(higher.add_bin(0, 1), 0, {0, 30}, false);
    EXPECT_TRUE(higher.build() < lower.build());

    // The three bin types have the same size and differ in cost alone, so whichever type holds the
    // item settles the comparison.
    const Instance variable = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 10, "y": 10, "cost": 100}, {"x": 10, "y": 10, "cost": 100.00005},
                      {"x": 10, "y": 10, "cost": 90}],
        "item_types": [{"x": 10, "y": 10}]})");
    const auto in_bin_type = [&](BinTypeId bin_type_id) {
        SolutionBuilder builder(variable);
        builder.add_item(builder.add_bin(bin_type_id, 1), 0, {0, 0}, false);
        return builder.build();
    };
    EXPECT_TRUE(in_bin_type(0) < in_bin_type(2));
    EXPECT_FALSE(in_bin_type(2) < in_bin_type(0));
    EXPECT_FALSE(in_bin_type(0) < in_bin_type(1));  // equal within the tolerance
    EXPECT_FALSE(in_bin_type(1) < in_bin_type(0));

    const Instance feasibility = read_instance(R"({"objective": "feasibility",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 1, "y": 1, "profit": 3}]})");
    EXPECT_TRUE(Solution(feasibility) < solution_with(feasibility, 1, 0));
    // Once the item is placed, its position does not matter: the two solutions tie.
    EXPECT_FALSE(solution_with(feasibility, 1, 0, 0) < solution_with(feasibility, 1, 0, 5));
}

TEST(RectangleSolutionComparison, SequentialSubproblemComparesProfitThenOverweightThenLength)
{
    // A trailer whose middle axle carries at most 5: an item of weight 10 and length 200 at the
    // front (x 0) puts 9 on it; from x 600 on it puts at most 3.
    InstanceBuilder truck_builder;
    truck_builder.set_objective(Objective::SequentialOneDimensionalRectangleSubproblem);
    SemiTrailerTruckData truck;
    truck.is_defined = true;
    truck.harness_rear_axle_distance = 1000;
    // With both distances at 500 the load at the harness passes to the middle axle unchanged (500
    // / 500 = 1).
    truck.front_axle_middle_axle_distance = 500;
    truck.front_axle_harness_distance = 500;
    truck.middle_axle_maximum_weight = 5;
    truck_builder.set_bin_type_semi_trailer_truck_parameters(truck_builder.add_bin_type(1000, 100), truck);
    truck_builder.set_item_type_weight(truck_builder.add_item_type(200, 100, true), 10);
    const Instance trailer = truck_builder.build();
    // The item's middle lies 100 past its x. Harness load at middle 100: (1000 - 100) × 10 / 1000
    // = 9, which is 4 over the limit of 5. Middles 700 and 800 give 3 and 2, both under it.
    const Solution front = solution_with(trailer, 1, 0, 0);
    const Solution middle = solution_with(trailer, 1, 0, 600);
    const Solution back = solution_with(trailer, 1, 0, 700);
    EXPECT_DOUBLE_EQ(front.middle_axle_overweight(), 4.0);
    EXPECT_EQ(middle.middle_axle_overweight(), 0.0);
    EXPECT_TRUE(front < middle);   // less overweight beats a shorter load
    EXPECT_FALSE(middle < front);
    EXPECT_TRUE(back < middle);    // same overweight: the shorter load wins
    EXPECT_FALSE(middle < back);

    // Profit comes first: two items in one bin cross the penalized resource, one per bin does not.
    const Instance instance = read_instance(R"({"objective": "BDRS",
        "bin_types": [{"x": 100, "y": 100, "copies": 2, "resources": [{"capacity": 1.5, "penalize": true,
            "penalty": 10, "consumptions": [{"item_type_id": 0, "consumption": 1}]}]}],
        "item_types": [{"x": 10, "y": 10, "copies": 2, "profit": 5}]})");
    SolutionBuilder together(instance);
    const BinPos bin_pos = together.add_bin(0, 1);
    together.add_item(bin_pos, 0, {0, 0}, false);
    together.add_item(bin_pos, 0, {10, 0}, false);
    // Usage 2 exceeds 1.5, so the profit is 5 + 5 - 10 = 0. This load ends at x = 20 and the other
    // at x = 60, so a comparison by length first would turn the result round.
    const Solution penalized = together.build();
    const Solution apart = solution_with(instance, 2, 0, 50);
    EXPECT_EQ(penalized.profit(), 0.0);
    EXPECT_EQ(apart.profit(), 10.0);
    EXPECT_TRUE(penalized < apart);
    EXPECT_FALSE(apart < penalized);
}

TEST(RectangleSolutionComparison, ObjectivesWithoutAComparisonAreALogicError)
{
    for (const std::string objective : {"OpenDimensionZ", "OpenDimensionXY", "BinPackingCuttingCost"}) {
        const Instance instance = read_instance(R"({"objective": ")" + objective + R"(",
            "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 1, "y": 1}]})");
        const Solution solution = solution_with(instance, 1, 0);
        // Reading the instance and building the solution must work for these objectives; the
        // comparison is what throws. Comparing a solution with itself is enough, and the cast to
        // void discards the unused result.
        const std::string message = testing::message_of<std::logic_error>([&] { (void)(solution < solution); });
        EXPECT_EQ(testing::text_after_signature(message), ": does not support objective \"" + objective + "\".");
        EXPECT_NE(message.find("Solution::operator<("), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace packing::rectangle
