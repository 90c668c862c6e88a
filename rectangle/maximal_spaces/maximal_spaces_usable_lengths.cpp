#include "rectangle/maximal_spaces/maximal_spaces_usable_lengths.hpp"

#include <algorithm>

namespace packing::rectangle {
namespace {

// Adds `copies` copies of an item whose length along the axis is `a` or, when it may turn, `b`
// (0: it may not). Copies beyond what the longest sum can hold add no new sum.
void add_copies(detail::ReachableSums& sums, Length limit, Length a, Length b, ItemCount copies)
{
    const Length shortest = b > 0 ? std::min(a, b) : a;
    if (shortest <= 0 || shortest > limit)
        return;
    const std::int64_t useful = std::min<std::int64_t>(copies, limit / shortest);
    for (std::int64_t copy = 0; copy < useful; ++copy)
        sums.add(a, b);
}

}  // namespace

void UsableLengths::reset(Length largest_x, Length largest_y)
{
    largest_x_ = std::max<Length>(largest_x, 0);
    largest_y_ = std::max<Length>(largest_y, 0);
    x_.reset(largest_x_);
    y_.reset(largest_y_);
}

void UsableLengths::add(const ItemType& item_type, ItemCount copies)
{
    if (copies <= 0)
        return;
    // An item that may turn lays either side along either axis.
    add_copies(x_, largest_x_, item_type.rect.x, item_type.oriented ? 0 : item_type.rect.y, copies);
    add_copies(y_, largest_y_, item_type.rect.y, item_type.oriented ? 0 : item_type.rect.x, copies);
}

void fill_usable_lengths(const Instance& instance, std::span<const ItemCount> copies, Length largest_x,
                         Length largest_y, UsableLengths& lengths)
{
    lengths.reset(largest_x, largest_y);
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        lengths.add(instance.item_type(item_type_id), copies[static_cast<std::size_t>(item_type_id)]);
}

UsableLengths compute_usable_lengths(const Instance& instance)
{
    Length largest_x = 0;
    Length largest_y = 0;
    for (const BinType& bin_type : instance.bin_types()) {
        largest_x = std::max(largest_x, bin_type.rect.x);
        largest_y = std::max(largest_y, bin_type.rect.y);
    }
    UsableLengths lengths;
    lengths.reset(largest_x, largest_y);
    for (const ItemType& item_type : instance.item_types())
        lengths.add(item_type, item_type.copies);
    return lengths;
}

}  // namespace packing::rectangle
