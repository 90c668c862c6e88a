/*
 * Finds the largest total weight within the capacity when each group gives at most one item,
 * adding the groups one by one to a shared set of reachable sums.
 */
#include "rectangle/multiplechoicesubsetsum/dynamic_programming_bellman_word_ram.hpp"

#include "rectangle/multiplechoicesubsetsum/algorithm_formatter.hpp"
#include "rectangle/subsetsum/detail/word_ram_run.hpp"

#include <vector>

namespace multiplechoicesubsetsum {

Output dynamic_programming_bellman_word_ram(const Instance& instance, const Parameters& parameters)
{
    Output output(instance);
    AlgorithmFormatter formatter(parameters, output);
    subsetsum::detail::WordRamRun<AlgorithmFormatter> run(formatter, instance.capacity());
    std::vector<Weight> weights;
    for (GroupId group_id = 0; group_id < instance.number_of_groups(); ++group_id) {
        // A timeout returns without the final report below.
        if (parameters.timer.needs_to_end()) {
            formatter.end();
            return output;
        }
        weights.clear();
        // Items heavier than the capacity cannot be in a solution; a group left empty is skipped.
        for (const ItemId item_id : instance.group(group_id))
            if (instance.weight(item_id) <= instance.capacity())
                weights.push_back(instance.weight(item_id));
        // All of the group's shifts read the sums from before the group, in one pass.
        if (!weights.empty() && run.add(weights))
            break;
    }
    // Also reached when `add` ends the loop early.
    run.report_largest_sum();
    return output;
}

}  // namespace multiplechoicesubsetsum
