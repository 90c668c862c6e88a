#include "branching_scheme_support.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace packing::rectangle {
namespace {

using testing::Band;
using testing::NodePtr;
using testing::place;
using testing::read_instance;
using testing::scheme_parameters;
using testing::skyline;

// A (4 x 3) at the origin, B (2 x 2) above it, then C (3 x 6) on B's band: C covers B's band
// and cuts the empty band above.
struct ThreeItems {
    ThreeItems()
        : instance(read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
            "item_types": [{"x": 4, "y": 3}, {"x": 2, "y": 2}, {"x": 3, "y": 6}, {"x": 9, "y": 9}]})")),
          scheme(instance, scheme_parameters())
    {
        a = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
        b = place(scheme, a, {1, false, 0, 0, 3, -1});
        c = place(scheme, b, {2, false, 0, 2, 3, -1});
    }

    Instance instance;
    BranchingScheme scheme;
    NodePtr a;
    NodePtr b;
    NodePtr c;
};

TEST(BranchingSchemeChild, AnItemAcrossBandsReplacesTheCoveredOnesAndCutsThePartialOnes)
{
    const ThreeItems packing;
    EXPECT_EQ(skyline(packing.a), (std::vector<Band>{{0, 3, 4}, {3, 10, 0}}));
    EXPECT_EQ(skyline(packing.b), (std::vector<Band>{{0, 3, 4}, {3, 5, 2}, {5, 10, 0}}));
    EXPECT_EQ(skyline(packing.c), (std::vector<Band>{{0, 3, 4}, {3, 9, 5}, {9, 10, 0}}));
    // The bands tile the bin's height.
    const auto& bands = packing.c->uncovered_items;
    for (std::size_t pos = 1; pos < bands.size(); ++pos)
        EXPECT_EQ(bands[pos].ys, bands[pos - 1].ye);
    EXPECT_EQ(bands.back().ye, 10);
    EXPECT_EQ(bands[1].item_type_id, 2);
    EXPECT_EQ(bands[1].xs, 2);
}

TEST(BranchingSchemeChild, ThinGapsReachAsFarAsTheItemForDominanceOnly)
{
    // The smallest item side is 2: the gap of 1 above C stays empty.
    const ThreeItems packing;
    const auto& bands = packing.c->uncovered_items;
    EXPECT_EQ(bands[2].xe, 0);
    EXPECT_EQ(bands[2].xe_dominance, 5);
    // Below C the gap is 3: nothing raised.
    EXPECT_EQ(bands[0].xe_dominance, 4);
}

TEST(BranchingSchemeChild, CountersAreasAndWaste)
{
    const ThreeItems packing;
    const BranchingScheme::Node& c = *packing.c;
    EXPECT_EQ(c.number_of_items, 3);
    EXPECT_EQ(c.number_of_bins, 1);
    EXPECT_EQ(c.item_number_of_copies, (BranchingScheme::NodeVector<ItemCount>{1, 1, 1, 0}));
    EXPECT_EQ(c.item_area, 12 + 4 + 18);
    EXPECT_DOUBLE_EQ(c.profit, 34);
    EXPECT_EQ(c.xe_max, 5);
    EXPECT_EQ(c.xs_max, 2);
    EXPECT_EQ(c.ye_max, 9);
    // Left of the skyline: 4 × 3 + 5 × 6; the hole under C left of it is waste.
    EXPECT_EQ(c.current_area, 42);
    EXPECT_EQ(c.waste, 8);
    // Raised to x 2 everywhere: 2 × 10, plus (4 - 2) × 3 and (5 - 2) × 6.
    EXPECT_EQ(c.guide_area, 20 + 6 + 18);
    EXPECT_EQ(c.group_score, 3);
    EXPECT_DOUBLE_EQ(c.leftover_value, 100 - 9 * 5);
}

TEST(BranchingSchemeChild, TheWasteCountsTheBinsThatTheItemsNeedAtLeast)
{
    // Two items of 6 x 10 in bins of 10 x 10: the first bin is closed for the second one, so the
    // second bin's first 6 × 10 are used too.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 6, "y": 10, "copies": 2}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr first = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
    EXPECT_EQ(first->waste, 100 + 60 - 120);
    // An item that still fits closes nothing.
    const Instance fitting = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 5, "y": 10, "copies": 2}]})");
    BranchingScheme fitting_scheme(fitting, scheme_parameters());
    EXPECT_EQ(place(fitting_scheme, fitting_scheme.root(), {0, false, 1, 0, 0, 0})->waste, 0);
    // The fit test reads each remaining item's own height: a 6 x 2 item fits on the empty band
    // above a 10 x 8 item, however tall the item just placed.
    const Instance low = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}],
        "item_types": [{"x": 10, "y": 8, "oriented": true}, {"x": 6, "y": 2, "oriented": true, "copies": 5}]})");
    BranchingScheme low_scheme(low, scheme_parameters());
    EXPECT_EQ(place(low_scheme, low_scheme.root(), {0, false, 1, 0, 0, 0})->waste, 0);
}

TEST(BranchingSchemeChild, PenalizedResourcesCostTheirPenaltyOncePerBin)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10, "resources": [{"capacity": 4, "penalize": true, "penalty": 5,
                       "consumptions": [{"item_type_id": 0, "consumption_schedule": [3, 1]}]}]}],
        "item_types": [{"x": 1, "y": 1, "profit": 10, "copies": 4, "oriented": true}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    NodePtr node = scheme.root();
    const std::vector<double> usage = {3, 4, 5, 6};
    const std::vector<double> profit = {10, 20, 25, 35};
    for (std::size_t copy = 0; copy < usage.size(); ++copy) {
        node = place(scheme, node, scheme.insertions(node).front());
        EXPECT_EQ(node->bin_resource_usage, (BranchingScheme::NodeVector<double>{usage[copy]})) << copy;
        EXPECT_DOUBLE_EQ(node->profit, profit[copy]) << copy;
        EXPECT_EQ(node->bin_item_number_of_copies[0], static_cast<ItemCount>(copy + 1));
    }
}

TEST(BranchingSchemeChild, GroupWeightsAndAxleLoads)
{
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 2, "y": 2, "weight": 4, "group_id": 1, "oriented": true},
                       {"x": 4, "y": 2, "weight": 2, "group_id": 0, "oriented": true}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr first = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
    const NodePtr second = place(scheme, first, {1, false, 0, 2, 0, -1});
    ASSERT_EQ(second->groups.size(), 2U);
    EXPECT_DOUBLE_EQ(second->groups[0].weight, 6);
    EXPECT_DOUBLE_EQ(second->groups[1].weight, 4);
    EXPECT_DOUBLE_EQ(second->groups[0].weight_moment, 4 * 1 + 2 * 4);
    // No truck: no axle loads.
    EXPECT_DOUBLE_EQ(second->groups[0].middle_axle_weight, 0);
    EXPECT_DOUBLE_EQ(second->middle_axle_overweight, 0);
}

}  // namespace
}  // namespace packing::rectangle
