#pragma once

#include "rectangle/subsetsum/instance.hpp"
#include "rectangle/subsetsum/output.hpp"
#include "rectangle/subsetsum/parameters.hpp"

namespace subsetsum {

// Bellman's dynamic programming over the sums 0 to the capacity, 64 sums to a word: each item
// shifts the reachable sums by its weight. Stops early once the capacity itself is reachable.
// The largest reachable sum becomes both the value and the bound (no subset is built); a run
// stopped by the timer keeps value 0 and the capacity as the bound. Memory: capacity / 64 + 1
// words.
DynamicProgrammingBellmanWordRamOutput dynamic_programming_bellman_word_ram(const Instance& instance,
                                                                            const Parameters& parameters);

}  // namespace subsetsum
