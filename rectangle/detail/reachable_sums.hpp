#pragma once

#include "rectangle/packing/quantities.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace packing::rectangle::detail {

// The sums, from 0 up to a limit, that some choice of items reaches, where each item adds
// nothing or one of its two lengths (an item that may turn lies either way). One bit per sum,
// so adding an item costs a pass over at most limit / 64 words.
class ReachableSums {
public:
    // Only the empty sum 0 is reachable afterwards.
    void reset(Length limit);
    // Adds an item of length `length`, or, when `other_length` is positive, of either length.
    // Lengths above the limit add nothing.
    void add(Length length, Length other_length = 0);
    bool reaches(Length sum) const;
    // The largest reachable sum that is at most `target` (at most the limit).
    Length largest_up_to(Length target) const;
    // Words a call of `add` passes over at most, with a limit of `limit`.
    static std::size_t words_for(Length limit) { return static_cast<std::size_t>(std::max<Length>(limit, 0) / 64 + 1); }

private:
    std::vector<std::uint64_t> words_;
    Length limit_ = 0;
    Length largest_ = 0;  // no sum above this one is reachable yet
};

}  // namespace packing::rectangle::detail
