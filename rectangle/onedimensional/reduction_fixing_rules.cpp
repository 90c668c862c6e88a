// The rules that reserve whole bins, for bin packing with one plain bin type: a bin that an
// item fills alone, two items that fill it exactly, and an item with a completion that some
// optimal packing puts beside it.

#include "rectangle/onedimensional/reduction.hpp"

#include <algorithm>

namespace packing::onedimensional {

void Reduction::fix_full_bin_item_types()
{
    // Computed once for the whole pass. Removing copies can only lower the attainable length, so
    // the value stays an upper limit.
    const Length capacity = fixing_capacity();
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        const WorkingItemType& working = item(item_type_id);
        // A type is reserved with all its copies or not at all: if the bins do not suffice for
        // every copy, it stays in the search.
        if (working.removed || !free_of_precedences(item_type_id) || !instance_.item_type_fits(item_type_id, 0)
            || working.length != capacity || !has_bins_for(working.copies))
            continue;
        // Recorded before `remove`, which sets the copies to 0 through the same entry that
        // `working` refers to.
        full_bins_.push_back({item_type_id, working.copies});
        remove(item_type_id);
    }
}

// Looks for two items that add up to the capacity, first within one type and then with a later
// type. Looking only at higher ids is enough, since a pair with a lower id came up on that type's
// turn.
void Reduction::fix_pairs()
{
    const Length capacity = fixing_capacity();
    const auto pairable = [this](ItemTypeId id) {
        return !item(id).removed && free_of_precedences(id) && instance_.item_type_fits(id, 0);
    };
    for (ItemTypeId i = 0; i < instance_.number_of_item_types() && !needs_to_end(); ++i) {
        if (!pairable(i) || item(i).copies <= 0)
            continue;
        WorkingItemType& first = item(i);
        if (capacity == 2 * first.length && first.copies > 1) {
            // Five copies of half the capacity give two bins and leave one copy, which may still
            // pair with another type below.
            const std::int64_t bins = first.copies / 2;
            if (has_bins_for(bins)) {
                pairs_.push_back({i, i, bins});
                first.copies %= 2;
                if (first.copies == 0) {
                    remove(i);
                    continue;
                }
            }
        }
        for (ItemTypeId j = i + 1; j < instance_.number_of_item_types(); ++j) {
            if (!pairable(j) || first.length + item(j).length != capacity)
                continue;
            // The scarcer type sets the number of bins: 5 copies against 3 give 3 bins and leave 2
            // of the first type. The scan then ends, so a type joins with at most one later type.
            const ItemCount bins = std::min(first.copies, item(j).copies);
            if (!has_bins_for(bins))
                continue;
            pairs_.push_back({i, j, bins});
            first.copies -= bins;
            item(j).copies -= bins;
            if (first.copies == 0)
                remove(i);
            if (item(j).copies == 0)
                remove(j);
            break;
        }
    }
}

// Reserves one bin at a time, trying long items first because little fits beside them. A
// reservation takes copies away, which may make a completion dominant that was not so before, so
// passes repeat until one reserves nothing.
void Reduction::fix_dominant_bins()
{
    std::vector<ItemTypeId> order;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id)
        if (!item(item_type_id).removed && item(item_type_id).copies > 0)
            order.push_back(item_type_id);
    // Sorted once and kept: types that run out stay in the list with 0 copies. dominant_completion
    // relies on the decreasing lengths.
    std::stable_sort(order.begin(), order.end(),
                     [this](ItemTypeId a, ItemTypeId b) { return item(a).length > item(b).length; });

    for (bool reserved = true; reserved;) {
        reserved = false;
        // Recomputed for each pass, as the remaining copies may no longer reach the earlier
        // length.
        const Length capacity = fixing_capacity();
        for (const ItemTypeId a : order) {
            if (needs_to_end())
                return;
            // The same item type is tried again while it has copies, since its next bin may have
            // another completion or none.
            while (item(a).copies > 0) {
                const BinCount bins = instance_.bin_type(0).copies;
                if (bins >= 0 && bins < number_of_fixed_bins() + 1)
                    return;
                if (!free_of_precedences(a) || !instance_.item_type_fits(a, 0))
                    break;
                std::vector<ItemTypeId> completion;
                if (!dominant_completion(a, capacity, order, completion))
                    break;
                std::vector<ItemTypeId> bin = {a};
                bin.insert(bin.end(), completion.begin(), completion.end());
                reserve_pattern(bin);
                reserved = true;
            }
        }
    }
}

bool Reduction::dominant_completion(ItemTypeId a, Length capacity, const std::vector<ItemTypeId>& order,
                                    std::vector<ItemTypeId>& completion) const
{
    const Length room = capacity - item(a).length;
    // Copies still free to join a's bin; `also_taken` is one more copy already set aside.
    const auto available = [&](ItemTypeId id, ItemTypeId also_taken = -1) {
        // The copy of `a` that opens the bin is not free to join it, and a copy already chosen as
        // `l` cannot be chosen again as `d`.
        return item(id).copies - (id == a ? 1 : 0) - (id == also_taken ? 1 : 0);
    };
    std::size_t start = 0;
    while (start < order.size() && item(order[start]).length > room)
        ++start;

    // The copies from `start` on (shortest last in the order), and the shortest `count` of
    // those longer than `longer_than`, summed.
    Length total = 0;
    std::int64_t copies = 0;
    for (std::size_t position = start; position < order.size(); ++position) {
        const ItemCount free = std::max(0, available(order[position]));
        total += free * item(order[position]).length;
        copies += free;
    }
    if (total <= room) {
        for (std::size_t position = start; position < order.size(); ++position)
            completion.insert(completion.end(), static_cast<std::size_t>(std::max(0, available(order[position]))),
                              order[position]);
        return true;
    }
    // Walks the order from its short end and reports through `found` how many copies it got, which
    // may be fewer than `count`. A `longer_than` of -1 switches that filter off.
    const auto shortest = [&](std::int64_t count, Length longer_than, std::int64_t& found) {
        Length sum = 0;
        found = 0;
        for (std::size_t position = order.size(); position-- > start && found < count;) {
            const ItemTypeId id = order[position];
            if (item(id).length <= longer_than)
                continue;
            const std::int64_t taken = std::min<std::int64_t>(std::max(0, available(id)), count - found);
            sum += taken * item(id).length;
            found += taken;
        }
        return sum;
    };
    const auto fits_alone = [this](ItemTypeId id) { return free_of_precedences(id) && instance_.item_type_fits(id, 0); };

    // The longest free copy that fits. One exists: the candidates together exceed the room
    // although none does alone, so at least two copies are free.
    ItemTypeId l = -1;
    for (std::size_t position = start; position < order.size() && l == -1; ++position)
        if (available(order[position]) > 0)
            l = order[position];
    std::int64_t found = 0;
    const Length two_shortest = shortest(2, -1, found);
    // When `l` fills the room, or no two copies fit together, nothing beats `l` alone. With room 4
    // and lengths 3, 3 and 2, the two shortest need 5, so the bin takes a 3.
    if (item(l).length == room || copies < 2 || two_shortest > room) {
        if (!fits_alone(l))
            return false;
        completion.push_back(l);
        return true;
    }

    // The longest copy that still fits beside `l`.
    ItemTypeId d = -1;
    for (std::size_t position = start; position < order.size() && d == -1; ++position)
        if (available(order[position], l) > 0 && item(order[position]).length <= room - item(l).length)
            d = order[position];
    // Some pair fits but none with `l`: with room 10, a 9 stands against two 5s, and neither
    // choice is better in every packing.
    if (d == -1)
        return false;
    const Length three_shortest = shortest(3, -1, found);
    const bool no_third = found < 3 || three_shortest > room;
    const Length two_longer = shortest(2, item(d).length, found);
    // No three copies may fit, and no two copies longer than `d`. A pair that fits then has one
    // item no longer than `d` and another no longer than `l`, so `l` and `d` can replace it. With
    // room 10 and lengths 7, 6, 5 and 2, `d` is 2; three copies need at least 13 and the longer
    // pair 11, so 7 and 2 are taken.
    const bool no_longer_pair = found < 2 || two_longer > room;
    if (!no_third || !no_longer_pair || !fits_alone(l) || !fits_alone(d))
        return false;
    completion = {l, d};
    return true;
}

void Reduction::reserve_pattern(const std::vector<ItemTypeId>& item_type_ids)
{
    // An id listed twice loses two copies, one per occurrence.
    for (const ItemTypeId item_type_id : item_type_ids)
        if (--item(item_type_id).copies == 0)
            remove(item_type_id);
    // Only the latest pattern is compared, which suffices for the repeated bins that the loop over
    // one item type produces.
    if (!patterns_.empty() && patterns_.back().item_type_ids == item_type_ids)
        ++patterns_.back().count;
    else
        patterns_.push_back({item_type_ids, 1});
}

}  // namespace packing::onedimensional
