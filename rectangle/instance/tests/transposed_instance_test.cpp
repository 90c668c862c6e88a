/*
 * Checks that transposing an instance exchanges x and y in its geometry and direction-dependent
 * settings while the remaining data survives the rebuild. The tests create a source through the
 * builder or from JSON, pass it to build_transposed_instance and compare the two instances or
 * expected literals. Besides the exchange itself they cover what is deliberately left alone or
 * dropped, such as the leftover mode and the feasibility callback, and the values that the build
 * resolves anew, such as minimum copies.
 */
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/solution/solution.hpp"
#include "rectangle/instance/transposed_instance.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace packing::rectangle {
namespace {

TEST(RectangleTransposedInstance, LengthsAndDefectsAreExchanged)
{
    // The lengths differ within the bin, the defect and the first item, so a pair that was not
    // exchanged shows up. The square second item must come out unchanged.
    InstanceBuilder builder;
    builder.set_objective(Objective::OpenDimensionY);
    const BinTypeId bin_type_id = builder.add_bin_type(100, 300);
    builder.add_defect(bin_type_id, 10, 20, 30, 40);
    builder.add_item_type(7, 9, true);
    builder.add_item_type(5, 5, false);
    const Instance instance = builder.build();

    const Instance transposed = build_transposed_instance(instance);
    EXPECT_EQ(transposed.objective(), Objective::OpenDimensionX);
    EXPECT_EQ(transposed.bin_type(0).rect, (Rectangle{300, 100}));
    const Defect& defect = transposed.bin_type(0).defects.at(0);
    // Position and size are exchanged separately: the defect at (10, 20) measuring 30 x 40 moves
    // to (20, 10) and measures 40 x 30.
    EXPECT_EQ(defect.pos, (Point{20, 10}));
    EXPECT_EQ(defect.rect, (Rectangle{40, 30}));
    EXPECT_EQ(transposed.item_type(0).rect, (Rectangle{9, 7}));
    EXPECT_TRUE(transposed.item_type(0).oriented);
    EXPECT_EQ(transposed.item_type(1).rect, (Rectangle{5, 5}));
    // Cost and area do not depend on the axes, so they must be equal on both sides.
    EXPECT_EQ(transposed.bin_type(0).cost, instance.bin_type(0).cost);
    EXPECT_EQ(transposed.total_item_area(), instance.total_item_area());
    EXPECT_EQ(transposed.smallest_item_width(), instance.smallest_item_height());
}

TEST(RectangleTransposedInstance, SettingsFollowTheAxes)
{
    // One source setting pair, followed by the pair expected after the transposition.
    struct Case {
        Objective objective;
        UnloadingConstraint unloading_constraint;
        Objective transposed_objective;
        UnloadingConstraint transposed_unloading_constraint;
    };
    // The first row shows that an objective already along x stays along x; only OpenDimensionY
    // changes. The other rows take each directional unloading constraint to its counterpart on the
    // other axis, with objectives that have no axis.
    const std::vector<Case> cases = {
        {Objective::OpenDimensionX, UnloadingConstraint::None, Objective::OpenDimensionX, UnloadingConstraint::None},
        {Objective::BinPacking, UnloadingConstraint::OnlyXMovements, Objective::BinPacking,
         UnloadingConstraint::OnlyYMovements},
        {Objective::Knapsack, UnloadingConstraint::OnlyYMovements, Objective::Knapsack,
         UnloadingConstraint::OnlyXMovements},
        {Objective::BinPackingWithLeftovers, UnloadingConstraint::IncreasingX, Objective::BinPackingWithLeftovers,
         UnloadingConstraint::IncreasingY},
        {Objective::Feasibility, UnloadingConstraint::IncreasingY, Objective::Feasibility,
         UnloadingConstraint::IncreasingX},
    };
    for (const Case& c : cases) {
        InstanceBuilder builder;
        builder.set_objective(c.objective);
        builder.set_unloading_constraint(c.unloading_constraint);
        builder.set_leftover_mode(LeftoverMode::Y);
        builder.set_group_axle_checks({true, false});
        builder.set_weight_tolerance(0.5);
        // This callback rejects every solution, so the check at the end of the loop would fail if
        // it were carried over to the transposed instance.
        builder.set_feasibility_callback([](const Solution&) { return FeasibilityCallbackResult{false, {}}; });
        builder.add_bin_type(10, 20);
        const Instance transposed = build_transposed_instance(builder.build());
        EXPECT_EQ(transposed.objective(), c.transposed_objective);
        EXPECT_EQ(transposed.unloading_constraint(), c.transposed_unloading_constraint);
        EXPECT_EQ(transposed.leftover_mode(), LeftoverMode::Y);  // not exchanged
        EXPECT_EQ(transposed.group_axle_checks(), (std::vector<bool>{true, false}));
        EXPECT_EQ(transposed.weight_tolerance(), 0.5);
        EXPECT_TRUE(transposed.feasibility_callback()(Solution(transposed)).feasible);  // the default one
    }
}

TEST(RectangleTransposedInstance, KeepsIdsAndResolvesMinimumCopiesAgain)
{
    // Resource 1 lists item type 1 before item type 0, so a rebuild that sorted or regrouped the
    // consumptions would be noticed. Resource 0 has none, which checks that it still takes up an
    // id.
    const Instance instance = testing::read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 50, "y": 60, "copies": 2, "copies_min": 1, "maximum_weight": 70,
                       "resources": [{"capacity": 1}, {"capacity": 9, "penalize": true, "penalty": 3,
                           "consumptions": [{"item_type_id": 1, "consumption_schedule": [1, 2]},
                                            {"item_type_id": 0, "consumption": 4}]}]}],
        "item_types": [{"x": 4, "y": 5, "copies": 3, "copies_min": 2, "profit": 11, "group_id": 1, "weight": 6,
                        "eligibility_id": -1},
                       {"x": 2, "y": 3}]})");
    const Instance transposed = build_transposed_instance(instance);

    const BinType& bin = transposed.bin_type(0);
    EXPECT_EQ(bin.copies, 2);
    EXPECT_EQ(bin.copies_min, 1);
    EXPECT_EQ(bin.maximum_weight, 70.0);
    // The sizes are asserted rather than expected, because a failed ASSERT leaves the test before
    // the indexing below can run out of range.
    ASSERT_EQ(bin.resources.size(), 2u);
    EXPECT_EQ(bin.resources[1].penalty, 3.0);
    ASSERT_EQ(bin.resources[1].consumptions.size(), 2u);
    EXPECT_EQ(bin.resources[1].consumptions[0].item_type_id, 1);
    // A single "consumption" of 4 is held as a schedule with one entry.
    EXPECT_EQ(bin.resources[1].consumptions[1].schedule, (std::vector<double>{4.0}));
    // Compares the lookup by item type and bin type, which holds positions into the resource
    // lists. It agrees only if both the resources and the entries within them were added in their
    // source order.
    for (ItemTypeId item_type_id = 0; item_type_id < 2; ++item_type_id) {
        const auto& original = instance.resource_consumptions(item_type_id, 0);
        const auto& copied = transposed.resource_consumptions(item_type_id, 0);
        ASSERT_EQ(original.size(), copied.size());
        for (std::size_t k = 0; k < original.size(); ++k) {
            EXPECT_EQ(original[k].resource_id, copied[k].resource_id);
            EXPECT_EQ(original[k].consumption_pos, copied[k].consumption_pos);
        }
    }

    const ItemType& item = transposed.item_type(0);
    EXPECT_EQ(item.copies, 3);
    EXPECT_EQ(item.copies_min, 0);  // the knapsack default, not the source's 2
    EXPECT_EQ(item.profit, 11.0);
    EXPECT_EQ(item.group_id, 1);
    EXPECT_EQ(item.weight, 6.0);
}

TEST(RectangleTransposedInstance, RebuildsCopiesThatResolvedToNone)
{
    InstanceBuilder builder;
    // With no item types there is nothing to derive a number of copies from, so the unlimited
    // request of -1 resolves to 0. The transposition then has to rebuild from that 0, which cannot
    // be passed to the builder as it stands.
    builder.set_bin_type_copies(builder.add_bin_type(10, 20), -1);
    const Instance instance = builder.build();
    ASSERT_EQ(instance.bin_type(0).copies, 0);
    const Instance transposed = build_transposed_instance(instance);
    EXPECT_EQ(transposed.bin_type(0).copies, 0);
    EXPECT_EQ(transposed.number_of_bins(), 0);
}

}  // namespace
}  // namespace packing::rectangle
