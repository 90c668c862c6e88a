#include "rectangle/onedimensional/dual_feasible_functions.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/packing/dual_feasible_functions.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace packing::onedimensional {
namespace {

using rectangle::testing::message_of;

struct Item {
    Length length;
    ItemCount copies = 1;
    Profit profit = 1;
};

Instance make_instance(Objective objective, Length bin_length, BinCount bins, const std::vector<Item>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.set_bin_type_copies(builder.add_bin_type(bin_length), bins);
    for (const Item& item : items) {
        const ItemTypeId id = builder.add_item_type(item.length);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, item.profit);
    }
    return builder.build();
}

DualFeasibleFunctionsParameters quiet()
{
    DualFeasibleFunctionsParameters parameters;
    parameters.verbosity_level = 0;
    return parameters;
}

TEST(OneDimensionalDualFeasibleFunctions, ThresholdsAndTheThreeFamilies)
{
    const Instance instance = make_instance(Objective::BinPacking, 10, 5, {{6}, {3, 3}});
    EXPECT_EQ(dual_feasible_function_thresholds(instance), (std::vector<Length>{3, 4, 5}));

    // k = 4: the 6 keeps its length, the 3 vanishes; family 1 counts the small items (none
    // from 4 to 5); family 2 gives the 6 two of the four units of a bin.
    const std::vector<TransformedLengths> k4 = dual_feasible_function_values(instance, 4);
    EXPECT_EQ(k4[0].item_values, (std::vector<std::int64_t>{6, 0}));
    EXPECT_EQ(k4[0].capacity, 10);
    EXPECT_EQ(k4[1].capacity, 0);
    EXPECT_EQ(k4[2].item_values, (std::vector<std::int64_t>{2, 0}));
    EXPECT_EQ(k4[2].capacity, 4);

    // k = 3: three 3s fit in a bin, one beside the 6, which so displaces two.
    const std::vector<TransformedLengths> k3 = dual_feasible_function_values(instance, 3);
    EXPECT_EQ(k3[1].item_values, (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(k3[1].capacity, 3);

    // An item as long as the bin adds no threshold; a long one adds its complement.
    const Instance full = make_instance(Objective::BinPacking, 10, 5, {{10}, {7}});
    EXPECT_EQ(dual_feasible_function_thresholds(full), (std::vector<Length>{3, 5}));
}

TEST(OneDimensionalDualFeasibleFunctions, BoundsByObjective)
{
    // Items just over half a bin each need a bin of their own; the length bound says 51.
    const Instance halves = make_instance(Objective::BinPacking, 100, 200, {{51, 100}});
    EXPECT_EQ(dual_feasible_functions(halves, quiet()).bin_packing_bound, 100);

    const Instance feasible = make_instance(Objective::Feasibility, 100, 100, {{51, 100}});
    EXPECT_FALSE(dual_feasible_functions(feasible, quiet()).is_proven_infeasible);
    const Instance infeasible = make_instance(Objective::Feasibility, 100, 99, {{51, 100}});
    EXPECT_TRUE(dual_feasible_functions(infeasible, quiet()).is_proven_infeasible);

    // Two bins of 10 and items of 6 (profit 6) and 5 (profit 4): the fractional bound on the
    // lengths is 6 + 6 + 4 · 8 / 5; with k = 5 a 6 fills a whole bin, which leaves the
    // optimum, two 5s in one bin and a 6 in the other.
    const Instance knapsack = make_instance(Objective::Knapsack, 10, 2, {{6, 2, 6}, {5, 2, 4}});
    EXPECT_DOUBLE_EQ(dual_feasible_functions(knapsack, quiet()).knapsack_bound, 14.0);

    // No threshold at all (bins of 1): nothing is reported.
    const Instance unit = make_instance(Objective::Knapsack, 1, 3, {{1, 5}});
    EXPECT_EQ(dual_feasible_functions(unit, quiet()).knapsack_bound, std::numeric_limits<double>::infinity());
}

TEST(OneDimensionalDualFeasibleFunctions, ObjectivesAndBinTypesItCannotBoundAreRefused)
{
    const Instance leftovers = make_instance(Objective::BinPackingWithLeftovers, 10, 2, {{3}});
    const std::string refusal = message_of([&]() { dual_feasible_functions(leftovers, quiet()); });
    EXPECT_NE(refusal.find("dual_feasible_functions("), std::string::npos) << refusal;
    EXPECT_EQ(refusal.back(), ')') << refusal;

    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.add_bin_type(10);
    builder.add_bin_type(12);
    builder.add_item_type(3);
    const Instance two_bin_types = builder.build();
    EXPECT_EQ(message_of([&]() { dual_feasible_functions(two_bin_types, quiet()); }), refusal);
}

TEST(DualFeasibleFunctionFamilies, CountsOfSmallItemsAndTheLongLengthValue)
{
    const SmallItemCounts counts({{4, 3}, {3, 1}});
    EXPECT_EQ(counts.count(10), 2);  // 3 + 4, then no whole 4 more
    EXPECT_EQ(counts.count(11), 3);
    EXPECT_EQ(counts.count(0), 0);
    EXPECT_EQ(counts.count(-5), 0);

    EXPECT_EQ(f_ccm_1(10, 3, 4, 7), 1);
    EXPECT_EQ(f_ccm_1(10, 3, 2, 7), 0);
    EXPECT_EQ(f_ccm_1(10, 3, 6, 7), 7);
    const std::string refusal = message_of([]() { f_ccm_1(10, 3, 6, -1); });
    EXPECT_NE(refusal.find("; capacity: 10; k: 3; length: 6; value: -1; "), std::string::npos) << refusal;
}

}  // namespace
}  // namespace packing::onedimensional
