/*
 * Checks how the two builders turn raw profits and weights into an Instance, and with which errors
 * they refuse bad input. build_float and build_integer set the capacity, add the items in order
 * and call build(), so item ids follow the order of each table. Refusals go through failure_of,
 * which turns an exception into its text and type for comparison with a table row. The remaining
 * tests read the finished instance: scaled profits, totals and the most efficient item.
 */
#include "rectangle/knapsack/instance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace knapsack {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct FloatItem {
    double profit;
    Weight weight;
};

// The error a build raises ("" when it succeeds), with its type.
template <typename Build>
std::string failure_of(const Build& build, const std::type_info*& type)
{
    // Cleared first, so that a null pointer after the call means that the build raised nothing,
    // even when the caller reuses the variable.
    type = nullptr;
    try {
        build();
    } catch (const std::exception& error) {
        // The error is caught by reference to a polymorphic base, so typeid yields the type
        // actually thrown. The pointer outlives the handler because type_info objects last for the
        // whole program.
        type = &typeid(error);
        return error.what();
    }
    return "";
}

Instance build_float(Weight capacity, const std::vector<FloatItem>& items)
{
    InstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const FloatItem& item : items)
        builder.add_item(item.profit, item.weight);
    return builder.build();
}

Instance build_integer(Weight capacity, const std::vector<std::pair<Profit, Weight>>& items)
{
    IntegerProfitInstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const auto& [profit, weight] : items)
        builder.add_item(profit, weight);
    return builder.build();
}

TEST(KnapsackInstanceBuilder, ScalesFloatProfitsByTheLargestPowerOfTwoTheLimitsAllow)
{
    struct Case {
        const char* name;
        Weight capacity;
        std::vector<FloatItem> items;
        std::vector<Profit> profits;
    };
    // The divisor 14 in the first row is capacity 10 + 2 * heaviest weight 2. In the second row
    // the greatest profit is 1.0, so 2^63 / 14 ~ 6.59e17 allows m = 2^59. In the third the divisor
    // is 4 + 2 * 2 = 8, and 2^63 / 8 / 3 ~ 3.84e17 gives m = 2^58.
    const std::vector<Case> cases = {
        // v = min(2^63 / 14 / 1.5, ...) ~ 4.39e17, so m = 2^58.
        {"two items", 10, {{0.5, 1}, {1.5, 2}}, {std::int64_t{1} << 57, std::int64_t{3} << 57}},
        {"a zero profit becomes 1", 10, {{0.0, 1}, {1.0, 2}}, {1, std::int64_t{1} << 59}},
        {"equal profits", 4, {{3.0, 2}, {3.0, 2}}, {std::int64_t{3} << 58, std::int64_t{3} << 58}},
    };
    for (const Case& test : cases) {
        const Instance instance = build_float(test.capacity, test.items);
        ASSERT_EQ(instance.number_of_items(), static_cast<ItemId>(test.profits.size())) << test.name;
        for (ItemId item_id = 0; item_id < instance.number_of_items(); ++item_id)
            EXPECT_EQ(instance.item(item_id).profit, test.profits[static_cast<std::size_t>(item_id)]) << test.name;
    }
}

TEST(KnapsackInstanceBuilder, RefusesBadInstancesWithTheirTexts)
{
    struct Case {
        const char* name;
        Weight capacity;
        std::vector<FloatItem> items;
        std::string message;
        // A reference, since type_info objects cannot be copied.
        const std::type_info& type;
    };
    // A profit of -4 is refused here, while the scaling test accepts 0 and turns it into 1. The
    // last row has a weight equal to the capacity, which passes the weight check; 2^62 + 2 * 2^62
    // then exceeds the 64-bit range, hence overflow_error instead of invalid_argument.
    const std::vector<Case> cases = {
        {"NaN profit", 10, {{std::nan(""), 1}}, "Item profits must not be NaN.", typeid(std::invalid_argument)},
        {"infinite profit", 10, {{std::numeric_limits<double>::infinity(), 1}}, "Item profits must be finite.",
         typeid(std::invalid_argument)},
        {"item heavier than the capacity", 10, {{1.0, 2}, {5.0, 11}},
         "The weight of an item must be smaller than the knapsack capacity..", typeid(std::invalid_argument)},
        {"negative capacity", -1, {{1.0, 1}}, "The knapsack capacity must be positive.",
         typeid(std::invalid_argument)},
        {"negative profit", 10, {{-4.0, 1}, {1.0, 1}}, "Items must have strictly positive profits.",
         typeid(std::invalid_argument)},
        {"zero weight", 10, {{1.0, 0}}, "Items must have strictly positive weights.", typeid(std::invalid_argument)},
        {"weights beyond the bound", std::int64_t{1} << 62, {{1.0, std::int64_t{1} << 62}},
         "Overflow while computing the profit/weight bound.", typeid(std::overflow_error)},
    };
    for (const Case& test : cases) {
        const std::type_info* type = nullptr;
        EXPECT_EQ(failure_of([&] { build_float(test.capacity, test.items); }, type), test.message) << test.name;
        // Stops here on a build that raised nothing, because the next line dereferences the
        // pointer.
        ASSERT_NE(type, nullptr) << test.name;
        EXPECT_EQ(*type, test.type) << test.name;
    }
}

TEST(KnapsackInstanceBuilder, AnEmptyFloatInstanceIsNotChecked)
{
    // With no items even a capacity of -5 is accepted and kept, and -1 stands for "no most
    // efficient item". The integer builder differs: it refuses a negative capacity without items.
    const Instance instance = build_float(-5, {});
    EXPECT_EQ(instance.capacity(), -5);
    EXPECT_EQ(instance.number_of_items(), 0);
    EXPECT_EQ(instance.highest_efficiency_item_id(), -1);
}

TEST(KnapsackIntegerProfitInstanceBuilder, ChecksProfitsAgainstTheBoundAndTheTotals)
{
    struct Case {
        const char* name;
        Weight capacity;
        std::vector<std::pair<Profit, Weight>> items;
        std::string message;
    };
    // In the total profit row the bound is 1 + 2 * 1 = 3, and kMax / 3 * 3 does not exceed kMax,
    // so each item passes on its own. Three such profits still fit into the total; the fourth
    // overflows it.
    const std::vector<Case> cases = {
        {"negative capacity without items", -1, {}, "The knapsack capacity must be positive."},
        // capacity + 2 * heaviest weight = 12.
        {"profit times the bound", 10, {{kMax / 12 + 1, 1}},
         "Overflow: 'item.profit * (capacity + 2 * highest_item_weight)' must not exceed the maximum profit value."},
        {"total profit", 1, {{kMax / 3, 1}, {kMax / 3, 1}, {kMax / 3, 1}, {kMax / 3, 1}},
         "Overflow while computing the total item profit."},
        {"zero profit", 10, {{0, 1}}, "Items must have strictly positive profits."},
    };
    for (const Case& test : cases) {
        const std::type_info* type = nullptr;
        EXPECT_EQ(failure_of([&] { build_integer(test.capacity, test.items); }, type), test.message) << test.name;
    }
}

TEST(KnapsackInstanceBuilder, ComputesTheStatistics)
{
    // Items 0 and 2 share the greatest efficiency (3); the lower id wins.
    const Instance instance = build_integer(20, {{9, 3}, {4, 2}, {12, 4}, {1, 1}});
    EXPECT_EQ(instance.highest_item_profit(), 12);
    EXPECT_EQ(instance.highest_item_weight(), 4);
    EXPECT_EQ(instance.total_item_profit(), 26);
    EXPECT_EQ(instance.total_item_weight(), 10);
    EXPECT_EQ(instance.highest_efficiency_item_id(), 0);
    EXPECT_DOUBLE_EQ(instance.item(1).efficiency, 2.0);
}

}  // namespace
}  // namespace knapsack
