/*
 * Turns the break solution into two one-item variations and reports them to the formatter, which
 * also receives a bound when all items fit. Both starting points are checked against the capacity,
 * their candidates are found in one shared pass, and the changes are applied afterwards.
 */
#include "rectangle/knapsack/greedy.hpp"

#include "rectangle/knapsack/algorithm_formatter.hpp"
#include "rectangle/knapsack/detail/break_solution.hpp"

#include <stdexcept>

namespace knapsack {

Output greedy(const Instance& instance, const GreedyParameters& parameters)
{
    Output output(instance);
    AlgorithmFormatter formatter(parameters, output);
    formatter.start("Greedy");
    const Weight capacity = instance.capacity();
    // With everything selected there is no break item to look for, and the total profit is both
    // value and bound.
    if (capacity >= instance.total_item_weight()) {
        Solution all(instance);
        all.fill();
        formatter.update_solution(all, "all items fit");
        formatter.update_bound(all.profit(), "all items fit");
        formatter.end();
        return output;
    }

    const detail::BreakSolution start = detail::break_solution_of(instance, parameters);
    Solution forward = start.solution;
    Solution backward = start.solution;
    backward.add(start.break_item_id);
    if (forward.weight() > capacity)
        throw std::logic_error("forward");
    if (backward.weight() < capacity)
        throw std::logic_error("backward");

    // Neither solution changes during the scan, so each test sees the same weights; on equal
    // profits the lowest id stays.
    ItemId forward_item = -1;
    ItemId backward_item = -1;
    for (ItemId item_id = 0; item_id < instance.number_of_items(); ++item_id) {
        const Item& item = instance.item(item_id);
        if (!forward.contains(item_id) && forward.weight() + item.weight <= capacity
            && (forward_item == -1 || item.profit > instance.item(forward_item).profit))
            forward_item = item_id;
        if (backward.contains(item_id) && backward.weight() - item.weight <= capacity
            && (backward_item == -1 || item.profit < instance.item(backward_item).profit))
            backward_item = item_id;
    }
    if (forward_item != -1)
        forward.add(forward_item);
    formatter.update_solution(forward, "forward");
    // The break item is itself a candidate, because removing it gives back the break solution,
    // which fits.
    if (backward_item != -1) {
        backward.remove(backward_item);
        formatter.update_solution(backward, "backward");
    }
    formatter.end();
    return output;
}

}  // namespace knapsack
