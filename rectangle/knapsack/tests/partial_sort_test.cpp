/*
 * Exercises the partial ordering of items by efficiency around the break item, the first item in
 * that order that no longer fits, and the bound and greedy algorithms that start from it. Small
 * hand-made instances pin exact break items, while generated ones check properties of the order. A
 * PartialSort begins with unsorted intervals on both sides of the break item; the bound_item calls
 * sort parts of them and widen the sorted window, and move_item then works inside that window.
 */
#include "rectangle/knapsack/greedy.hpp"
#include "rectangle/knapsack/partial_sort.hpp"
#include "rectangle/knapsack/tests/generated_instance.hpp"
#include "rectangle/knapsack/upper_bound_dantzig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace knapsack {
namespace {

Instance instance_of(Weight capacity, const std::vector<std::pair<Profit, Weight>>& items)
{
    IntegerProfitInstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const auto& [profit, weight] : items)
        builder.add_item(profit, weight);
    return builder.build();
}

TEST(KnapsackPartialSort, FindsTheBreakItem)
{
    struct Case {
        const char* name;
        Weight capacity;
        std::vector<std::pair<Profit, Weight>> items;
        ItemId break_item_id;
        Weight break_weight;
    };
    // In the first row weights 1 and 2 are taken, and item 3 of weight 4 would bring 3 to 7, above
    // 5. In the last row the order by efficiency is 2, 1, 3, 0: weights 2 and 3 make 5, and item 3
    // would make 7, above 6.
    const std::vector<Case> cases = {
        // One equal block: the walk takes the positions as the pivot swap left them (0, 1, 3, 2).
        {"equal efficiencies", 5, {{2, 1}, {4, 2}, {6, 3}, {8, 4}}, 3, 3},
        // The item of weight 6 does not fit beside the first; the lighter one after it would.
        {"a heavier item before a lighter one", 7, {{10, 5}, {9, 6}, {1, 1}}, 1, 5},
        {"least efficient first", 6, {{1, 4}, {9, 3}, {8, 2}, {5, 2}}, 3, 5},
    };
    for (const Case& test : cases) {
        const Instance instance = instance_of(test.capacity, test.items);
        const PartialSort sort(instance);
        EXPECT_EQ(sort.break_item_id(), test.break_item_id) << test.name;
        EXPECT_EQ(sort.break_solution().weight(), test.break_weight) << test.name;
        // The break item's id and its position must agree through the position-to-id mapping.
        EXPECT_EQ(sort.item_id(sort.break_item_pos()), test.break_item_id) << test.name;
    }
}

TEST(KnapsackPartialSort, RefusesInstancesWithoutABreakItem)
{
    // The weights add up to 5, below the capacity of 10, so no item breaks the filling.
    const Instance all_fit = instance_of(10, {{1, 2}, {1, 3}});
    // The braces matter: with parentheses the statement would declare a variable named all_fit
    // instead of building a sort from it.
    EXPECT_THROW(PartialSort{all_fit}, std::invalid_argument);
    // The float builder accepts a negative capacity when there are no items, so the refusal below
    // comes from PartialSort itself.
    InstanceBuilder builder;
    builder.set_capacity(-3);
    const Instance negative = builder.build();
    try {
        const PartialSort sort(negative);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The knapsack capacity must be positive.");
    }
}

TEST(KnapsackPartialSort, SortsEachSideOnlyAsFarAsAsked)
{
    const Instance instance = build(testing::generate(testing::Correlation::Uncorrelated, 60, 100, 50, 7));
    PartialSort sort(instance);
    ASSERT_FALSE(sort.left_intervals().empty());
    ASSERT_FALSE(sort.right_intervals().empty());
    const ItemPos n = instance.number_of_items();
    // A lower bound of 0 keeps every item: the whole order is then sorted.
    EXPECT_EQ(sort.bound_item_left(-1, 0), -1);
    // The arguments -1 and n lie just outside the order on either side, so each call has to work
    // through its whole side.
    EXPECT_EQ(sort.bound_item_right(n, 0), -1);
    EXPECT_TRUE(sort.left_intervals().empty());
    EXPECT_TRUE(sort.right_intervals().empty());
    EXPECT_EQ(sort.first_sorted_item_pos(), 0);
    EXPECT_EQ(sort.last_sorted_item_pos(), n - 1);
    for (ItemPos pos = 0; pos + 1 < n; ++pos) {
        const Item& a = instance.item(sort.item_id(pos));
        const Item& b = instance.item(sort.item_id(pos + 1));
        // Compares profit / weight of neighbours by cross-multiplying, which stays in integers and
        // needs no division. Equal efficiencies may come in either order.
        EXPECT_GE(a.profit * b.weight, b.profit * a.weight) << pos;
    }
}

TEST(KnapsackPartialSort, BoundsFixOrDropItemsThatCannotImprove)
{
    const Instance instance = build(testing::generate(testing::Correlation::Uncorrelated, 60, 100, 50, 7));
    PartialSort sort(instance);
    // No single change beats the total profit: every left item is fixed, every right item dropped.
    EXPECT_EQ(sort.bound_item_left(-1, instance.total_item_profit()), -1);
    EXPECT_EQ(sort.bound_item_right(instance.number_of_items(), instance.total_item_profit()), -1);
    // With items ruled out by their bounds, nothing needs sorting, and the window stays at the
    // break item alone. The fixed solution then holds as many items as the break solution.
    EXPECT_EQ(sort.first_sorted_item_pos(), sort.break_item_pos());
    EXPECT_EQ(sort.last_sorted_item_pos(), sort.break_item_pos());
    EXPECT_EQ(sort.fixed_solution().number_of_items(), sort.break_solution().number_of_items());
}

TEST(KnapsackPartialSort, MovesAnItemOutOfTheIntervalsIntoTheWindow)
{
    const Instance instance = build(testing::generate(testing::Correlation::Uncorrelated, 60, 100, 50, 11));
    for (const bool right : {true, false}) {
        // A new sort for each side, so that the left run does not start from the window widened by
        // the right one.
        PartialSort sort(instance);
        const ItemPos break_pos = sort.break_item_pos();
        // Sort one interval on the side, then move the item of the farthest position into it.
        const ItemPos target = right ? break_pos + 1 : break_pos - 1;
        if (right)
            sort.bound_item_right(target, 0);
        else
            sort.bound_item_left(target, 0);
        const auto& intervals = right ? sort.right_intervals() : sort.left_intervals();
        ASSERT_FALSE(intervals.empty());
        // The position, the id and the window edge are read before the move, because the move
        // changes them and the checks below compare with the old values. On the right the window's
        // edge grows by +1, on the left by -1.
        const ItemPos far = right ? intervals.front().last : intervals.front().first;
        const ItemId moved = sort.item_id(far);
        const ItemPos window_edge = right ? sort.last_sorted_item_pos() : sort.first_sorted_item_pos();
        sort.move_item(far, target);
        EXPECT_EQ(sort.item_id(target), moved);
        EXPECT_EQ(right ? sort.last_sorted_item_pos() : sort.first_sorted_item_pos(), window_edge + (right ? 1 : -1));
        EXPECT_EQ(right ? sort.last_paired_item_pos() : sort.first_paired_item_pos(), break_pos + (right ? 1 : -1));
        std::vector<ItemId> ids;
        for (ItemPos pos = 0; pos < instance.number_of_items(); ++pos)
            ids.push_back(sort.item_id(pos));
        // Once sorted, the ids must be exactly 0 to n - 1: the move may neither lose nor duplicate
        // an item.
        std::sort(ids.begin(), ids.end());
        std::vector<ItemId> all(ids.size());
        std::iota(all.begin(), all.end(), ItemId{0});
        EXPECT_EQ(ids, all);
        EXPECT_NO_THROW(sort.check());
    }
}

TEST(KnapsackPartialSort, RefusesMovesOutsideTheWindowOrAcrossTheBreakItem)
{
    const Instance instance = build(testing::generate(testing::Correlation::Uncorrelated, 60, 100, 50, 11));
    PartialSort sort(instance);
    const ItemPos break_pos = sort.break_item_pos();
    // Widens the window on the right only, so break_pos + 1 is a valid target, while break_pos - 1
    // still lies before first_sorted_item_pos.
    sort.bound_item_right(break_pos + 2, 0);
    struct Case {
        ItemPos item_pos;
        ItemPos new_item_pos;
        std::string message;
    };
    // The rows with an empty text cover a move across the break item and a move of the break item
    // itself. The first of them also targets a position left of the window, yet expects the empty
    // text, so the crossing is detected before the window check.
    const std::vector<Case> cases = {
        {-1, break_pos + 1, "item_pos < 0."},
        {instance.number_of_items(), break_pos + 1, "item_pos >= instance().number_of_items()."},
        {break_pos + 1, break_pos - 1, ""},
        {break_pos, break_pos + 1, ""},
        {break_pos - 1, break_pos - 1, "new_item_pos < first_sorted_item_pos_"},
        {break_pos + 1, sort.last_sorted_item_pos() + 1, "new_item_pos > last_sorted_item_pos_"},
    };
    for (const Case& test : cases) {
        // A refused move must leave the order as it was, which also keeps the positions stored in
        // the table valid for later rows.
        const ItemId before = sort.item_id(break_pos + 1);
        try {
            sort.move_item(test.item_pos, test.new_item_pos);
            ADD_FAILURE() << test.item_pos << " -> " << test.new_item_pos;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), test.message);
        }
        EXPECT_EQ(sort.item_id(break_pos + 1), before);
    }
}

TEST(KnapsackDantzigAndGreedy, WorkFromTheBreakSolution)
{
    // Break solution 7 / 70, break item 4 / 20: 70 + 3 * 20 / 4.
    const Instance dantzig = instance_of(10, {{70, 7}, {20, 4}});
    UpperBoundDantzigParameters dantzig_parameters;
    dantzig_parameters.verbosity_level = 0;
    EXPECT_EQ(upper_bound_dantzig(dantzig, dantzig_parameters).bound, 85);

    // Break solution {0}, break item 1. Forward adds the most profitable item that fits (2);
    // backward removes the least profitable item whose removal makes {0, 1} fit (1).
    const Instance instance = instance_of(8, {{50, 5}, {30, 6}, {4, 2}, {3, 1}});
    GreedyParameters greedy_parameters;
    greedy_parameters.verbosity_level = 0;
    std::vector<Profit> reported;
    greedy_parameters.new_solution_callback = [&reported](const Output& output) {
        reported.push_back(output.solution.profit());
    };
    const Output output = greedy(instance, greedy_parameters);
    // Forward gives 50 + 4 = 54 at weight 7. Backward starts from {0, 1} with weight 11, must shed
    // at least 3, and keeps 50 after dropping item 1. Only the winner is reported, so the callback
    // runs once.
    EXPECT_EQ(reported, std::vector<Profit>{54});
    EXPECT_EQ(output.value, 54);
    EXPECT_TRUE(output.solution.contains(2));

    const FullSort full_sort(instance);
    // The parameters hold just a pointer, so full_sort has to live until greedy returns. The
    // result must not depend on which kind of sort is used.
    greedy_parameters.full_sort = &full_sort;
    EXPECT_EQ(greedy(instance, greedy_parameters).value, 54);
}

}  // namespace
}  // namespace knapsack
