#pragma once

// Sets of sums as bit arrays, 64 sums to a word: bit s % 64 of word s / 64 stands for the sum s.
// Adding an item of weight w to every sum is one shift of the array by w bits, so one word
// operation moves 64 sums.

#include <cstddef>
#include <cstdint>
#include <span>

namespace subsetsum {

// Adds to the set, in place, the sums of the set as it was moved up by each of `shifts` (0 or
// more): a sum moves by one shift at most, so a list of shifts adds at most one item of a group
// of choices, and a single shift adds one item. Only the words 0 to `top` change; those above
// are neither read nor written.
void or_shifted_words(std::uint64_t* words, std::size_t top, std::span<const std::int64_t> shifts);

// The largest sum not above `limit` (0 or more) in the words 0 to limit / 64; -1 when none is
// set.
std::int64_t largest_set_bit(const std::uint64_t* words, std::int64_t limit);

}  // namespace subsetsum
