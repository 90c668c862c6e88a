/*
 * Looks for a line over weight that has every added item on or below it and every removed item on
 * or above it, in profit. It runs through the lightest added item along the steepest slope to a
 * heavier one, and a default CountLine is returned when a condition fails.
 */
#include "rectangle/knapsack/detail/count_line.hpp"

#include <algorithm>

namespace knapsack::detail {

CountLine count_line(const Instance& instance, std::span<const ItemId> added, std::span<const ItemId> removed)
{
    using Wide = CountLine::Wide;
    if (added.empty() || removed.empty())
        return {};
    Weight lightest = instance.item(added.front()).weight;
    Profit lightest_profit = instance.item(added.front()).profit;
    for (const ItemId item_id : added) {
        const Item& item = instance.item(item_id);
        if (item.weight < lightest || (item.weight == lightest && item.profit > lightest_profit)) {
            lightest = item.weight;
            lightest_profit = item.profit;
        }
    }
    Weight heaviest_removed = 0;
    for (const ItemId item_id : removed)
        heaviest_removed = std::max(heaviest_removed, instance.item(item_id).weight);
    if (heaviest_removed > lightest)
        return {};

    // The steepest slope from the lightest item to a heavier one: the next corner of the hull.
    // Without a heavier item, or with every heavier item less profitable, the line is flat.
    Wide rise = 0;
    Wide run = 1;
    bool heavier = false;
    for (const ItemId item_id : added) {
        const Item& item = instance.item(item_id);
        if (item.weight == lightest)
            continue;
        const Wide item_rise = item.profit - lightest_profit;
        const Wide item_run = item.weight - lightest;
        // Compares slopes by cross-multiplying, which is valid because both runs are positive: 5/6
        // beats 3/4 since 5 x 4 > 3 x 6.
        if (!heavier || item_rise * run > rise * item_run) {
            rise = item_rise;
            run = item_run;
            heavier = true;
        }
    }
    if (rise < 0) {
        rise = 0;
        run = 1;
    }
    CountLine line;
    line.scale = run;
    line.b = rise;
    // Scaling by run avoids fractions. For added items of weight 4, profit 10 and weight 6, profit
    // 13, the rise is 3, the run 2 and a = 10 x 2 - 3 x 4 = 8.
    line.a = static_cast<Wide>(lightest_profit) * run - rise * lightest;
    line.lightest_added = lightest;
    line.heaviest_removed = heaviest_removed;
    if (line.a <= 0)
        return {};
    for (const ItemId item_id : removed) {
        const Item& item = instance.item(item_id);
        // With those numbers a removed item of weight 3 needs 2 x profit >= 17, so profit 9 passes
        // and 8 does not.
        if (static_cast<Wide>(item.profit) * line.scale < line.a + line.b * item.weight)
            return {};
    }
    return line;
}

}  // namespace knapsack::detail
