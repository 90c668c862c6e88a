#include "rectangle/packing/solution_pool.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using Pool = SolutionPool<Instance, Solution>;

// Bin packing of four 10 x 10 items, two of each of two types, in 10 x 10 bins.
Instance four_items()
{
    return read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 4}, {"x": 20, "y": 20, "copies": 2}],
        "item_types": [{"x": 10, "y": 10, "copies": 2}, {"x": 10, "y": 10, "copies": 2}]})");
}

// Every item in a bin of its own, or two items to a 20 x 20 bin (type 1) where `paired`.
Solution packing_of(const Instance& instance, BinCount small_bins_for_type_0, bool paired)
{
    SolutionBuilder builder(instance);
    if (paired) {
        const BinPos bin = builder.add_bin(1, 1);
        builder.add_item(bin, 0, {0, 0}, false);
        builder.add_item(bin, 0, {10, 0}, false);
        const BinPos second = builder.add_bin(1, 1);
        builder.add_item(second, 1, {0, 0}, false);
        builder.add_item(second, 1, {10, 0}, false);
        return builder.build();
    }
    for (BinCount copy = 0; copy < small_bins_for_type_0; ++copy)
        builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
    for (int copy = 0; copy < 2; ++copy)
        builder.add_item(builder.add_bin(0, 1), 1, {0, 0}, false);
    return builder.build();
}

TEST(RectangleSolutionPool, StartsWithTheEmptySolution)
{
    const Instance instance = four_items();
    const Pool pool(instance, 1);
    EXPECT_EQ(pool.solutions().size(), 1U);
    EXPECT_EQ(pool.best().number_of_bins(), 0);
    EXPECT_FALSE(pool.best().feasible());
    EXPECT_EQ(pool.best_comment(), "");
}

TEST(RectangleSolutionPool, KeepsOnlyStrictImprovements)
{
    const Instance instance = four_items();
    Pool pool(instance, 1);

    // An incomplete packing does not displace the (equally infeasible) empty solution.
    EXPECT_EQ(pool.add(packing_of(instance, 1, false), "partial"), -1);
    EXPECT_EQ(pool.best().number_of_bins(), 0);

    const Solution four_bins = packing_of(instance, 2, false);
    ASSERT_TRUE(four_bins.feasible());
    EXPECT_EQ(pool.add(four_bins, "four"), 1);
    EXPECT_EQ(pool.best().number_of_bins(), 4);
    EXPECT_EQ(pool.best_comment(), "four");

    // Same number of bins: not strictly better than the worst kept, whatever the copies.
    EXPECT_EQ(pool.add(four_bins, "again"), -1);
    EXPECT_EQ(pool.best_comment(), "four");

    EXPECT_EQ(pool.add(packing_of(instance, 0, true), "two"), 1);
    EXPECT_EQ(pool.best().number_of_bins(), 2);
    EXPECT_EQ(pool.worst().number_of_bins(), 2);
    EXPECT_EQ(pool.solutions().size(), 1U);

    const Pool copy = pool;
    EXPECT_EQ(copy.best_comment(), "two");
}

TEST(RectangleSolutionPool, LargerPoolsOrderEqualValuesByCopies)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 10, "y": 10, "profit": 5}, {"x": 10, "y": 10, "profit": 5}]})");
    Pool pool(instance, 3);
    SolutionBuilder first(instance);
    first.add_item(first.add_bin(0, 1), 0, {0, 0}, false);
    SolutionBuilder second(instance);
    second.add_item(second.add_bin(0, 1), 1, {0, 0}, false);
    EXPECT_EQ(pool.add(second.build(), "type 1"), 1);
    // Equal profit: the solution with fewer copies of item type 0 goes first, so this one is second.
    EXPECT_EQ(pool.add(first.build(), "type 0"), 0);
    ASSERT_EQ(pool.solutions().size(), 3U);
    EXPECT_EQ(pool.best_comment(), "type 1");
    EXPECT_EQ(std::next(pool.solutions().begin())->second, "type 0");
    EXPECT_EQ(pool.worst().number_of_items(), 0);
}

TEST(RectangleSolutionPool, ObjectivesWithoutComparisonRaiseOnTwoFeasibleSolutions)
{
    const Instance instance = read_instance(R"({"objective": "open-dimension-xy",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    Pool pool(instance, 1);
    SolutionBuilder builder(instance);
    builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
    const Solution packed = builder.build();
    ASSERT_TRUE(packed.feasible());
    // Against the infeasible empty solution no comparison of objectives is needed.
    EXPECT_EQ(pool.add(packed, "first"), 1);
    EXPECT_THROW(pool.add(packed, "second"), std::logic_error);
}

}  // namespace
}  // namespace packing::rectangle
