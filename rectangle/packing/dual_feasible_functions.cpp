/*
 * Computes, in integer arithmetic, the transformed lengths for a threshold k and the number of
 * small items that fit into a length.
 */
#include "rectangle/packing/dual_feasible_functions.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace packing {

std::int64_t f_ccm_1(Length capacity, Length k, Length length, std::int32_t value)
{
    // With capacity 10 and k 3, length 2 gives 0, length 5 gives 1 and length 6 gives `value`.
    if (length <= capacity / 2)
        return length >= k ? 1 : 0;
    if (value < 0)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + "; capacity: " + std::to_string(capacity)
                                    + "; k: " + std::to_string(k) + "; length: " + std::to_string(length)
                                    + "; value: " + std::to_string(value) + "; ");
    return value;
}

SmallItemCounts::SmallItemCounts(std::vector<std::pair<Length, ItemCount>> items) : items_(std::move(items))
{
    std::sort(items_.begin(), items_.end());
}

std::int32_t SmallItemCounts::count(Length length) const
{
    if (length <= 0)
        return 0;
    Length used = 0;
    std::int64_t count = 0;
    for (const auto& [item_length, copies] : items_) {
        // For pairs (2, 3) and (4, 2) and length 11, the first pair fits whole: 3 items, 6 used.
        // The second would reach 14, so only 5 / 4 = 1 more fits, giving 4.
        if (used + item_length * copies >= length) {
            count += (length - used) / item_length;
            break;
        }
        count += copies;
        used += item_length * copies;
    }
    return static_cast<std::int32_t>(count);
}

Length dual_feasible_function_0(Length capacity, Length k, Length length)
{
    if (length > capacity - k)
        return capacity;
    if (length < k)
        return 0;
    return length;
}

Length dual_feasible_function_2(Length capacity, Length k, Length length)
{
    // With capacity 10 and k 3, length 7 gives 2 * (3 - 1) = 4 and length 3 gives 2, together the
    // transformed capacity 6. Length 5 takes the next branch and gives 3, so two halves also make
    // 6.
    if (length > capacity / 2)
        return 2 * (capacity / k - (capacity - length) / k);
    if (2 * length == capacity)
        return capacity / k;
    return 2 * (length / k);
}

}  // namespace packing
