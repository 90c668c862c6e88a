#include "rectangle/detail/reachable_sums.hpp"

#include <algorithm>
#include <bit>

namespace packing::rectangle::detail {
namespace {

constexpr int kWordBits = 64;

// A shift by `length` bits, split into whole words and the bits left.
struct Shift {
    std::size_t words;
    int bits;
};

Shift shift_of(Length length)
{
    return {static_cast<std::size_t>(length / kWordBits), static_cast<int>(length % kWordBits)};
}

// Word `i` of the bit set that starts at `bits`, shifted up: every word below the set reads 0,
// and (w >> 1) >> (63 - b) is w >> (64 - b) without the undefined shift by 64 when b is 0.
inline std::uint64_t shifted(const std::uint64_t* bits, std::size_t i, Shift shift)
{
    return (bits[i - shift.words] << shift.bits) | ((bits[i - shift.words - 1] >> 1) >> (kWordBits - 1 - shift.bits));
}

}  // namespace

void ReachableSums::reset(Length limit)
{
    limit_ = std::max<Length>(limit, 0);
    size_ = words_for(limit_);
    // Zero words in front of the set, as many as a shift can reach back.
    words_.assign(2 * size_ + 1, 0);
    next_.assign(2 * size_ + 1, 0);
    words_[size_ + 1] = 1;
    largest_ = 0;
}

// Built for wide vector units too: this loop is where the exact-fill bound spends its time.
__attribute__((target_clones("avx2", "default"))) void ReachableSums::add(Length length, Length other_length)
{
    const bool first = length > 0 && length <= limit_;
    const bool second = other_length > 0 && other_length <= limit_ && other_length != length;
    if (!first && !second)
        return;
    if (!first)
        length = other_length;
    // Only the words up to the largest sum reachable with this item can change.
    const Length largest = std::min(limit_, largest_ + std::max(length, second ? other_length : 0));
    const auto used = static_cast<std::size_t>(largest / kWordBits + 1);
    const std::uint64_t* __restrict bits = words_.data() + size_ + 1;
    std::uint64_t* __restrict next = next_.data() + size_ + 1;
    const Shift a = shift_of(length);
    if (first && second) {
        const Shift b = shift_of(other_length);
        for (std::size_t i = 0; i < used; ++i)
            next[i] = bits[i] | shifted(bits, i, a) | shifted(bits, i, b);
    } else {
        for (std::size_t i = 0; i < used; ++i)
            next[i] = bits[i] | shifted(bits, i, a);
    }
    // Sums past the limit are never asked for; clearing them keeps the last word exact.
    const int used_bits = static_cast<int>(limit_ % kWordBits) + 1;
    if (used == size_ && used_bits < kWordBits)
        next[used - 1] &= (std::uint64_t{1} << used_bits) - 1;
    std::swap(words_, next_);
    largest_ = largest;
}

bool ReachableSums::reaches(Length sum) const
{
    if (sum < 0 || sum > largest_)
        return false;
    return (word(static_cast<std::size_t>(sum / kWordBits)) >> (sum % kWordBits)) & 1U;
}

Length ReachableSums::largest_up_to(Length target) const
{
    target = std::min(target, largest_);
    if (target < 0)
        return -1;
    auto i = static_cast<std::size_t>(target / kWordBits);
    const int top_bit = static_cast<int>(target % kWordBits);
    std::uint64_t bits = word(i);
    if (top_bit + 1 < kWordBits)
        bits &= (std::uint64_t{1} << (top_bit + 1)) - 1;
    for (;;) {
        if (bits != 0)
            return static_cast<Length>(i) * kWordBits + (kWordBits - 1 - std::countl_zero(bits));
        if (i == 0)
            return -1;
        bits = word(--i);
    }
}

}  // namespace packing::rectangle::detail
