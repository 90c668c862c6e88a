/*
 * Checks the totals a solution keeps as bins and items are added: areas, weights, profit, cost,
 * leftover, resource use, axle loads and the feasibility that follows from them. Most tests read
 * an instance, add a bin through the builder, place items at the position that add_bin returned,
 * and compare the built solution with figures worked out by hand. Bad positions, bad item types
 * and forbidden rotations are refused with an exception, whereas too many copies or an exceeded
 * hard resource are accepted and make the solution infeasible. Bins can also be appended from
 * another solution, with maps that translate type ids.
 */
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using testing::refusal_text;

TEST(RectangleSolution, EmptySolutions)
{
    const Instance optional = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 2, "y": 2, "copies": 3}]})");
    // Without a minimum number of copies, knapsack items are optional, so packing nothing is a
    // feasible answer with totals of 0.
    const Solution empty(optional);
    EXPECT_TRUE(empty.feasible());
    EXPECT_EQ(empty.number_of_bins(), 0);
    EXPECT_EQ(empty.number_of_items(), 0);
    EXPECT_EQ(empty.bin_area(), 0);
    EXPECT_EQ(empty.profit(), 0.0);
    EXPECT_EQ(empty.item_copies(0), 0);

    const Instance mandatory = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 2, "y": 2, "copies": 3, "copies_min": 1},
                                                          {"x": 3, "y": 3, "copies_min": 1}]})");
    const Solution infeasible(mandatory);
    EXPECT_FALSE(infeasible.feasible());
    // Counts item types, not missing copies: both types have a minimum of 1 and none placed.
    EXPECT_EQ(infeasible.item_types_below_minimum(), 2);

    SolutionBuilder builder(mandatory);
    const BinPos bin_pos = builder.add_bin(0, 1);
    builder.add_item(bin_pos, 0, {0, 0}, false);
    // One copy of type 0 meets its minimum although 3 exist; type 1 is still short.
    EXPECT_EQ(builder.build().item_types_below_minimum(), 1);
}

TEST(RectangleSolution, RotatedItemsSpanTheirTurnedSides)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 30, "y": 10}]})");
    SolutionBuilder builder(instance);
    builder.add_item(builder.add_bin(0, 1), 0, {5, 0}, true);
    const Solution solution = builder.build();
    // Turned, the 30 x 10 item is 10 wide and 30 high, so from x = 5 it ends at 15. The area does
    // not depend on the rotation.
    EXPECT_EQ(solution.x_max(), 15);
    EXPECT_EQ(solution.y_max(), 30);
    EXPECT_EQ(solution.item_area(), 300);
    EXPECT_TRUE(solution.feasible());
}

TEST(RectangleSolution, LeftoverOfTheLastBin)
{
    // `used` is the part of the last bin that counts as used under the given leftover mode.
    struct Case {
        const char* leftover_mode;
        Area used;
    };
    // Last bin 100 x 50 whose items reach x = 40 and y = 30; a full first bin of 1000 before it.
    for (const Case& c : std::vector<Case>{{"area", 40 * 30}, {"x", 40 * 50}, {"y", 30 * 100}}) {
        const Instance instance = read_instance(std::string(R"({"objective": "bin-packing-with-leftovers",
            "leftover_mode": ")") + c.leftover_mode + R"(", "bin_types": [{"x": 10, "y": 100}, {"x": 100, "y": 50}],
            "item_types": [{"x": 20, "y": 30}, {"x": 20, "y": 10}]})");
        SolutionBuilder builder(instance);
        // This bin stays empty, yet its full 1000 counts as used because it is not the last one.
        builder.add_bin(0, 1);
        const BinPos last = builder.add_bin(1, 1);
        builder.add_item(last, 0, {0, 0}, false);
        builder.add_item(last, 1, {20, 0}, false);
        const Solution solution = builder.build();
        // The last bin has area 5000. Mode "area" uses the 40 x 30 rectangle and leaves 3800, "x"
        // uses the full height up to x = 40 and leaves 3000, and "y" uses the full width up to y =
        // 30 and leaves 2000.
        EXPECT_EQ(solution.used_bin_area(), 1000 + c.used) << c.leftover_mode;
        EXPECT_EQ(solution.leftover_value(), static_cast<double>(5000 - c.used)) << c.leftover_mode;
        EXPECT_EQ(solution.bin_area(), 6000);
    }
}

TEST(RectangleSolution, CopiesOfABinCountEveryItemAndAreaThatManyTimes)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3, "cost": 4}],
        "item_types": [{"x": 5, "y": 10, "copies": 6, "weight": 2, "profit": 1.5}]})");
    SolutionBuilder builder(instance);
    // One entry stands for three identical bins, so an item placed in it once counts as three
    // copies.
    const BinPos bin_pos = builder.add_bin(0, 3);
    builder.add_item(bin_pos, 0, {0, 0}, false);
    builder.add_item(bin_pos, 0, {5, 0}, false);
    const Solution solution = builder.build();
    EXPECT_EQ(solution.number_of_bins(), 3);
    EXPECT_EQ(solution.number_of_different_bins(), 1);
    EXPECT_EQ(solution.number_of_items(), 6);
    EXPECT_EQ(solution.item_copies(0), 6);
    EXPECT_EQ(solution.bin_copies(0), 3);
    EXPECT_EQ(solution.bin_area(), 300);
    EXPECT_EQ(solution.item_area(), 300);
    // Two items in each of three bins make 6 copies: weight 6 × 2 = 12, profit 6 × 1.5 = 9, and
    // cost 3 × 4 = 12 for the bins.
    EXPECT_EQ(solution.item_weight(), 12.0);
    EXPECT_EQ(solution.profit(), 9.0);
    EXPECT_EQ(solution.cost(), 12.0);
    EXPECT_EQ(solution.full_waste(), 0);
    EXPECT_TRUE(solution.feasible());
    EXPECT_EQ(solution.bin(0).weight, (std::vector<double>{4.0}));  // one copy of the bin
}

TEST(RectangleSolution, ResourcesArePenalizedOnceOrMakeTheSolutionInfeasible)
{
    // Builds the same four-item packing with the resource either penalized or hard, so the two
    // results differ through that flag alone.
    const auto solve = [](bool penalize) {
        const Instance instance = read_instance(std::string(R"({"objective": "knapsack",
            "bin_types": [{"x": 100, "y": 100, "resources": [{"capacity": 5, "penalize": )")
                                                + (penalize ? "true" : "false") + R"(, "penalty": 7,
                "consumptions": [{"item_type_id": 0, "consumption_schedule": [2, 1.5]}]}]}],
            "item_types": [{"x": 10, "y": 10, "copies": 4, "profit": 10}]})");
        SolutionBuilder builder(instance);
        const BinPos bin_pos = builder.add_bin(0, 1);
        // The schedule charges 2 for the first copy in the bin and 1.5 for the second; its last
        // entry goes on applying to the copies after that.
        for (Length x = 0; x < 40; x += 10)
            builder.add_item(bin_pos, 0, {x, 0}, false);
        return builder.build();
    };
    // Usage 2, 3.5, 5 (at capacity), then 6.5: crossed by the fourth copy.
    const Solution penalized = solve(true);
    EXPECT_EQ(penalized.bin(0).resource_usage, (std::vector<double>{6.5}));
    // Crossing a penalized capacity costs profit but leaves the solution feasible.
    EXPECT_EQ(penalized.profit(), 40.0 - 7.0);
    EXPECT_TRUE(penalized.feasible());

    // A hard capacity works the other way round: the profit keeps its full 4 × 10, and feasibility
    // is lost.
    const Solution hard = solve(false);
    EXPECT_FALSE(hard.resources_respected());
    EXPECT_FALSE(hard.feasible());
    EXPECT_EQ(hard.profit(), 40.0);
}

TEST(RectangleSolution, PenaltyIsTakenOnceWhenTheCapacityStaysExceeded)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 100, "y": 100, "resources": [{"capacity": 5, "penalize": true, "penalty": 7,
            "consumptions": [{"item_type_id": 0, "consumption": 2}]}]}],
        "item_types": [{"x": 10, "y": 10, "copies": 4, "profit": 10}]})");
    SolutionBuilder builder(instance);
    const BinPos bin_pos = builder.add_bin(0, 1);
    for (Length x = 0; x < 40; x += 10)
        builder.add_item(bin_pos, 0, {x, 0}, false);  // 2, 4, 6 (crossed), 8 (still over)
    const Solution solution = builder.build();
    // The penalty is tied to crossing the capacity, not to each item above it: 40 - 7 = 33.
    // Charging the fourth copy as well would give 26.
    EXPECT_EQ(solution.profit(), 33.0);
    EXPECT_TRUE(solution.feasible());
}

TEST(RectangleSolution, BuilderRefusals)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 2, "y": 3, "oriented": true}]})");
    SolutionBuilder builder(instance);
    // One bin entry makes 0 the sole valid position, so 1 and -1 test both sides of the range. The
    // later calls use position 0 so that the item type or the rotation is what gets refused.
    builder.add_bin(0, 1);
    EXPECT_EQ(refusal_text([&] { builder.add_item(1, 0, {0, 0}, false); }),
              ": invalid 'bin_pos'; bin_pos: 1; number_of_different_bins(): 1.");
    EXPECT_EQ(refusal_text([&] { builder.add_item(-1, 0, {0, 0}, false); }),
              ": invalid 'bin_pos'; bin_pos: -1; number_of_different_bins(): 1.");
    EXPECT_EQ(refusal_text([&] { builder.add_item(0, -1, {0, 0}, false); }),
              ": invalid 'item_type_id'; item_type_id: -1.");
    EXPECT_EQ(refusal_text([&] { builder.add_item(0, 1, {0, 0}, false); }),
              ": invalid 'item_type_id'; item_type_id: 1.");
    const std::string message = testing::message_of([&] { builder.add_item(0, 0, {0, 0}, true); });
    EXPECT_EQ(testing::text_after_signature(message), ": item type 0 cannot be rotated.");
    EXPECT_NE(message.find("SolutionBuilder::add_item("), std::string::npos) << message;
    // A refused call must leave the builder as it was, so that it can still be used after the
    // exception.
    EXPECT_EQ(builder.build().number_of_items(), 0);  // nothing was placed
}

TEST(RectangleSolution, AppendCarriesBinsBackThroughIdMaps)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 4}, {"x": 20, "y": 20, "copies": 4}],
        "item_types": [{"x": 1, "y": 1, "copies": 8}, {"x": 2, "y": 2, "copies": 8}, {"x": 3, "y": 3}]})");
    // A sub-instance holding only bin type 1 and item type 1 of the instance.
    InstanceBuilder sub_builder;
    // The sub-instance numbers its types from 0 again, so type 1 of the larger instance becomes
    // type 0 here, for the bin and for the item alike.
    sub_builder.add_bin_type(instance, 1);
    sub_builder.add_item_type(instance, 1);
    const Instance sub_instance = sub_builder.build();

    SolutionBuilder builder(sub_instance);
    const BinPos bin_pos = builder.add_bin(0, 2);
    builder.add_item(bin_pos, 0, {0, 0}, false);
    // The item is square, so turning it changes no extent; the flag is set to see whether append
    // carries it over.
    builder.add_item(bin_pos, 0, {2, 0}, true);
    const Solution sub_solution = builder.build();

    Solution solution(instance);
    // The maps are indexed by the sub-instance's ids and hold the ids of this instance, so {1}
    // sends type 0 to type 1. Without them the bin would be recorded as the 10 x 10 type.
    solution.append(sub_solution, 0, 1, {1}, {1});
    EXPECT_EQ(solution.bin(0).bin_type_id, 1);
    EXPECT_EQ(solution.bin(0).copies, 1);  // the copies given, not the source bin's
    EXPECT_EQ(solution.bin(0).items[1].item_type_id, 1);
    EXPECT_TRUE(solution.bin(0).items[1].rotate);
    EXPECT_EQ(solution.bin(0).items[1].bl_corner, (Point{2, 0}));
    EXPECT_EQ(solution.item_copies(1), 2);

    // This form appends the whole solution and keeps its copies. The two entries now hold 1 + 2 =
    // 3 bins with 2 items each, hence 6 item copies.
    solution.append(sub_solution, {1}, {1});
    EXPECT_EQ(solution.number_of_different_bins(), 2);
    EXPECT_EQ(solution.number_of_bins(), 3);
    EXPECT_EQ(solution.item_copies(1), 6);

    // An empty bin adds its area but leaves the used area and the leftover as they were.
    const Area used = solution.used_bin_area();
    // The new entry takes position 2, after the two appended ones.
    EXPECT_EQ(solution.add_bin(0, 1), 2);
    EXPECT_EQ(solution.bin_area(), 3 * 400 + 100);
    EXPECT_EQ(solution.used_bin_area(), used);
    // The extents describe the last bin, which is empty now.
    EXPECT_EQ(solution.x_max(), 0);
}

TEST(RectangleSolution, GroupWeightsAxleLoadsAndTheCallback)
{
    InstanceBuilder instance_builder;
    const BinTypeId bin_type_id = instance_builder.add_bin_type(1000, 100);
    SemiTrailerTruckData truck;
    truck.is_defined = true;
    truck.harness_rear_axle_distance = 800;
    truck.front_axle_middle_axle_distance = 400;
    truck.front_axle_harness_distance = 300;
    truck.rear_axle_maximum_weight = 10;
    truck.middle_axle_maximum_weight = 1000;
    instance_builder.set_bin_type_semi_trailer_truck_parameters(bin_type_id, truck);
    const ItemTypeId light = instance_builder.add_item_type(100, 100, false);
    instance_builder.set_item_type_weight(light, 4);
    const ItemTypeId heavy = instance_builder.add_item_type(200, 100, false);
    instance_builder.set_item_type_weight(heavy, 10);
    // `heavy` is in group 1 while `light` stays in group 0, so the per-group sums below differ.
    instance_builder.set_item_type_group(heavy, 1);
    // The callback holds this counter by reference, so it is declared before the instance and
    // outlives it. The first call answers feasible and later ones infeasible, which shows when the
    // callback runs.
    int callback_calls = 0;
    instance_builder.set_feasibility_callback([&callback_calls](const Solution&) {
        ++callback_calls;
        return FeasibilityCallbackResult{callback_calls < 2, {"checked"}};
    });
    const Instance instance = instance_builder.build();

    SolutionBuilder builder(instance);
    const BinPos bin_pos = builder.add_bin(0, 1);
    builder.add_item(bin_pos, heavy, {0, 0}, false);  // middle x 100
    builder.add_item(bin_pos, light, {600, 0}, false);  // middle x 650
    const Solution solution = builder.build();
    // Entry 0 covers both items, 10 + 4 = 14, and entry 1 just the item of group 1. The weighted
    // middles below are split the same way: 1000 + 2600 = 3600 and 1000.
    EXPECT_EQ(solution.bin(0).weight, (std::vector<double>{14.0, 10.0}));
    EXPECT_EQ(solution.bin(0).weighted_middle_x, (std::vector<double>{100 * 10 + 650 * 4, 100 * 10}));
    // The last item (group 0): load 14 centred at 3600 / 14; harness load F = (800 - 3600 / 14) × 14 / 800
    // = 9.5; rear axle 14 - 9.5 = 4.5 under its limit; middle axle 300 × 9.5 / 400 = 7.125.
    EXPECT_EQ(solution.rear_axle_overweight(), 0.0);
    EXPECT_EQ(solution.middle_axle_overweight(), 0.0);
    // Placing two items did not call the callback for each of them; one call covers the finished
    // solution.
    EXPECT_EQ(callback_calls, 1);
    EXPECT_TRUE(solution.callback_feasible());
    EXPECT_EQ(solution.callback_notes(), (std::vector<std::string>{"checked"}));

    Solution heavier = solution;
    // Source and target share an instance, so the id maps are left empty. Appending asks the
    // callback again, and the second answer is infeasible.
    heavier.append(solution, 0, 1, {}, {});
    EXPECT_FALSE(heavier.callback_feasible());
    EXPECT_FALSE(heavier.feasible());
}

TEST(RectangleSolution, OverweightOfTheRearAxle)
{
    InstanceBuilder instance_builder;
    SemiTrailerTruckData truck;
    truck.is_defined = true;
    truck.harness_rear_axle_distance = 1000;
    truck.front_axle_middle_axle_distance = 500;
    truck.rear_axle_maximum_weight = 5;
    // The middle axle gets no limit here, so the rear axle is the one that can be overweight.
    instance_builder.set_bin_type_semi_trailer_truck_parameters(instance_builder.add_bin_type(1000, 100), truck);
    instance_builder.set_item_type_weight(instance_builder.add_item_type(200, 100, false), 10);
    const Instance instance = instance_builder.build();

    SolutionBuilder builder(instance);
    builder.add_item(builder.add_bin(0, 1), 0, {800, 0}, false);  // middle x 900
    const Solution solution = builder.build();
    // F = (1000 - 900) × 10 / 1000 = 1; rear axle 10 - 1 = 9: 4 over its limit of 5.
    EXPECT_DOUBLE_EQ(solution.rear_axle_overweight(), 4.0);
    EXPECT_EQ(solution.middle_axle_overweight(), 0.0);
}

TEST(RectangleSolution, PlacingMoreCopiesThanExistIsInfeasible)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 2}], "item_types": [{"x": 5, "y": 5, "copies": 1}]})");
    SolutionBuilder builder(instance);
    // One item in an entry of two copies counts as two placed copies, and one exists. The two bins
    // themselves are within their limit. The builder does not refuse this; it shows in the built
    // solution.
    builder.add_item(builder.add_bin(0, 2), 0, {0, 0}, false);
    const Solution solution = builder.build();
    EXPECT_FALSE(solution.item_copies_respected());
    EXPECT_FALSE(solution.feasible());
}

}  // namespace
}  // namespace packing::rectangle
