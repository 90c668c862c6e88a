#pragma once

#include "rectangle/subsetsum/word_shift.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace subsetsum::detail {

// What the subset-sum and the multiple-choice solvers share around their loops: the report's
// start, the set of sums 0 to the capacity holding the empty sum, the additions limited to the
// words that can change, and the largest sum reached as value and bound at the end.
template <typename Formatter>
class WordRamRun {
public:
    WordRamRun(Formatter& formatter, std::int64_t capacity)
        : formatter_(formatter), capacity_(capacity), words(static_cast<std::size_t>(capacity / 64) + 1, 0)
    {
        formatter_.start("Dynamic programming - Bellman - word RAM");
        formatter_.print_header();
        words[0] = 1;
    }

    // Adds the sums moved up by one of `weights` (each at most the capacity; none moves a sum
    // twice). True once the capacity itself is reachable.
    bool add(std::span<const std::int64_t> weights)
    {
        std::int64_t heaviest = 0;
        for (const std::int64_t weight : weights)
            heaviest = std::max(heaviest, weight);
        reach_ = heaviest > capacity_ - reach_ ? capacity_ : reach_ + heaviest;
        or_shifted_words(words.data(), static_cast<std::size_t>(reach_ / 64), weights);
        return (words.back() >> (capacity_ % 64)) & 1U;
    }

    void report_largest_sum()
    {
        const std::int64_t best = largest_set_bit(words.data(), capacity_);
        formatter_.update_value(best, "algorithm end (value)");
        formatter_.update_bound(best, "algorithm end (bound)");
        formatter_.end();
    }

private:
    Formatter& formatter_;
    std::int64_t capacity_;
    std::int64_t reach_ = 0;  // no sum above it is reachable yet

public:
    // Bit s % 64 of word s / 64: the sum s is reachable.
    std::vector<std::uint64_t> words;
};

}  // namespace subsetsum::detail
