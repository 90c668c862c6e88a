#include "rectangle/detail/reachable_sums.hpp"

#include "rectangle/subsetsum/word_shift.hpp"

#include <algorithm>

namespace packing::rectangle::detail {

void ReachableSums::reset(Length limit)
{
    limit_ = std::max<Length>(limit, 0);
    words_.assign(words_for(limit_), 0);
    words_[0] = 1;
    largest_ = 0;
}

void ReachableSums::add(Length length, Length other_length)
{
    const bool first = length > 0 && length <= limit_;
    const bool second = other_length > 0 && other_length <= limit_ && other_length != length;
    if (!first && !second)
        return;
    const Length lengths[2] = {first ? length : other_length, other_length};
    const std::size_t count = first && second ? 2 : 1;
    // Only the words up to the largest sum reachable with this item can change; bits past the
    // limit in the last word are never asked for.
    const Length largest = std::min(limit_, largest_ + std::max(lengths[0], count == 2 ? lengths[1] : 0));
    subsetsum::or_shifted_words(words_.data(), static_cast<std::size_t>(largest / 64), {lengths, count});
    largest_ = largest;
}

bool ReachableSums::reaches(Length sum) const
{
    if (sum < 0 || sum > largest_)
        return false;
    return (words_[static_cast<std::size_t>(sum / 64)] >> (sum % 64)) & 1U;
}

Length ReachableSums::largest_up_to(Length target) const
{
    target = std::min(target, largest_);
    return target < 0 ? -1 : subsetsum::largest_set_bit(words_.data(), target);
}

}  // namespace packing::rectangle::detail
