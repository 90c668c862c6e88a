#include "rectangle/maximal_spaces/maximal_spaces_usable_lengths.hpp"

#include <algorithm>

namespace packing::rectangle {
namespace {

// Adds `copies` copies of an item whose length along the axis is `a` or, when it may turn, `b`
// to the reachable sums (each copy adds one of them or nothing). Walking the sums downwards lets
// one array serve as before and after: the entries read are below the one written. Copies beyond
// what the longest sum can hold add no new sum.
void add_copies(std::vector<std::uint8_t>& reach, Length a, Length b, ItemCount copies)
{
    const auto last = static_cast<Length>(reach.size()) - 1;
    const Length shortest = std::min(a, b);
    if (shortest <= 0 || shortest > last)
        return;
    const std::int64_t useful = std::min<std::int64_t>(copies, last / shortest);
    for (std::int64_t copy = 0; copy < useful; ++copy) {
        for (Length m = last; m >= shortest; --m) {
            if (reach[static_cast<std::size_t>(m)] != 0)
                continue;
            if ((m >= a && reach[static_cast<std::size_t>(m - a)] != 0)
                || (m >= b && reach[static_cast<std::size_t>(m - b)] != 0))
                reach[static_cast<std::size_t>(m)] = 1;
        }
    }
}

void fill_from_reach(const std::vector<std::uint8_t>& reach, std::vector<Length>& lengths)
{
    if (lengths.empty())
        return;
    lengths[0] = 0;
    for (std::size_t length = 1; length < lengths.size(); ++length)
        lengths[length] = reach[length] != 0 ? static_cast<Length>(length) : lengths[length - 1];
}

}  // namespace

void fill_usable_lengths(const Instance& instance, std::span<const ItemCount> copies, UsableLengths& lengths,
                         UsableLengthsScratch& scratch)
{
    scratch.reach_x.assign(lengths.x.size(), 0);
    scratch.reach_y.assign(lengths.y.size(), 0);
    if (!scratch.reach_x.empty())
        scratch.reach_x[0] = 1;
    if (!scratch.reach_y.empty())
        scratch.reach_y[0] = 1;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item = instance.item_type(item_type_id);
        const ItemCount item_copies = copies[static_cast<std::size_t>(item_type_id)];
        if (item_copies <= 0)
            continue;
        // An item that may turn lays either side along either axis.
        const Length turned_x = item.oriented ? item.rect.x : item.rect.y;
        const Length turned_y = item.oriented ? item.rect.y : item.rect.x;
        if (!scratch.reach_x.empty())
            add_copies(scratch.reach_x, item.rect.x, turned_x, item_copies);
        if (!scratch.reach_y.empty())
            add_copies(scratch.reach_y, item.rect.y, turned_y, item_copies);
    }
    fill_from_reach(scratch.reach_x, lengths.x);
    fill_from_reach(scratch.reach_y, lengths.y);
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
    lengths.x.resize(static_cast<std::size_t>(largest_x) + 1);
    lengths.y.resize(static_cast<std::size_t>(largest_y) + 1);
    std::vector<ItemCount> copies;
    for (const ItemType& item : instance.item_types())
        copies.push_back(item.copies);
    UsableLengthsScratch scratch;
    fill_usable_lengths(instance, copies, lengths, scratch);
    return lengths;
}

}  // namespace packing::rectangle
