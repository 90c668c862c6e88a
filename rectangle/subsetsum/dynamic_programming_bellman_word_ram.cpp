/*
 * Runs the word-parallel subset-sum recursion over the items in order, until the capacity is
 * reached, the timer runs out or no item is left.
 */
#include "rectangle/subsetsum/dynamic_programming_bellman_word_ram.hpp"

#include "rectangle/subsetsum/algorithm_formatter.hpp"
#include "rectangle/subsetsum/detail/word_ram_run.hpp"

#include <utility>

namespace subsetsum {

DynamicProgrammingBellmanWordRamOutput dynamic_programming_bellman_word_ram(const Instance& instance,
                                                                            const Parameters& parameters)
{
    DynamicProgrammingBellmanWordRamOutput output(instance);
    AlgorithmFormatter formatter(parameters, output);
    detail::WordRamRun<AlgorithmFormatter> run(formatter, instance.capacity());
    bool stopped = false;
    for (const Weight weight : instance.weights()) {
        if ((stopped = parameters.timer.needs_to_end()))
            break;
        // Items heavier than the capacity are skipped because add() requires shifts within it.
        if (weight <= instance.capacity() && run.add({&weight, 1}))
            break;
    }
    if (stopped)
        formatter.end();
    else
        run.report_largest_sum();
    // Moved last, since report_largest_sum still reads these words.
    output.words = std::move(run.words);
    return output;
}

}  // namespace subsetsum
