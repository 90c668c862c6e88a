#pragma once

#include "rectangle/multiplechoicesubsetsum/instance.hpp"
#include "rectangle/multiplechoicesubsetsum/output.hpp"
#include "rectangle/multiplechoicesubsetsum/parameters.hpp"

namespace multiplechoicesubsetsum {

// Bellman's dynamic programming over the sums 0 to the capacity, 64 sums to a word, one group at
// a time: every item of a group shifts the sums reached before the group, so a sum takes at most
// one item per group (or none). Stops early once the capacity itself is reachable. The largest
// reachable sum becomes both the value and the bound (no choice is built); a run stopped by the
// timer keeps value 0 and the capacity as the bound. Memory: one array of capacity / 64 + 1
// words.
Output dynamic_programming_bellman_word_ram(const Instance& instance, const Parameters& parameters);

}  // namespace multiplechoicesubsetsum
