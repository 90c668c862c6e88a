#include "rectangle/onedimensional/branching_scheme.hpp"

#include "rectangle/subsetsum/word_shift.hpp"

#include <algorithm>
#include <bit>

namespace packing::onedimensional {
namespace {

// Above this many word operations for one expanded node, the reachable sums cost more than the
// children they tell apart; the exact test of a gap that one more item at most can enter stays.
// The sums are made once per expanded node and serve all its children, which on long bins are
// hundreds: a budget of about two million word operations (a fraction of a millisecond) keeps
// them on bins of 100000 with a thousand items, where a perfect packing is found in the first
// pass instead of after many wider ones.
constexpr std::size_t kMaximumWordOperations = std::size_t{1} << 21;

Length added_length(const ItemType& item_type) { return item_type.length - item_type.nesting_length; }

}  // namespace

void BranchingScheme::prepare_lookahead()
{
    const Instance& instance = *instance_;
    // The free length left in the last bin is no waste under BinPackingWithLeftovers, and any
    // item may stay out under Knapsack.
    switch (instance.objective()) {
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
    case Objective::Feasibility:
        looks_ahead_ = true;
        break;
    default:
        return;
    }

    fill_order_.resize(static_cast<std::size_t>(instance.number_of_bin_types()));
    fill_lengths_positive_.assign(static_cast<std::size_t>(instance.number_of_bin_types()), true);
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id) {
        std::vector<ItemTypeId>& order = fill_order_[static_cast<std::size_t>(bin_type_id)];
        order = instance.bin_type(bin_type_id).item_type_ids;
        std::stable_sort(order.begin(), order.end(), [&instance](ItemTypeId a, ItemTypeId b) {
            return added_length(instance.item_type(a)) < added_length(instance.item_type(b));
        });
        if (!order.empty() && added_length(instance.item_type(order.front())) <= 0)
            fill_lengths_positive_[static_cast<std::size_t>(bin_type_id)] = false;
    }
}

void BranchingScheme::prepare_reachable_lengths(const Node& parent, BinPos bin_position, bool new_bin) const
{
    if (reachable_node_id_ == parent.id && reachable_bin_position_ == bin_position)
        return;
    reachable_node_id_ = parent.id;
    reachable_bin_position_ = bin_position;
    remaining_lengths_.clear();
    reachable_limit_ = -1;

    const BinTypeId bin_type_id = bin_type_ids_[static_cast<std::size_t>(bin_position)];
    const Length limit = instance_->bin_type(bin_type_id).length - (new_bin ? 0 : parent.last_bin_length);
    for (const ItemTypeId item_type_id : fill_order_[static_cast<std::size_t>(bin_type_id)]) {
        const ItemType& item_type = instance_->item_type(item_type_id);
        const ItemCount left = item_type.copies - parent.item_number_of_copies[static_cast<std::size_t>(item_type_id)];
        const Length length = added_length(item_type);
        if (length > limit)
            break;
        if (left <= 0)
            continue;
        if (!remaining_lengths_.empty() && remaining_lengths_.back().first == length)
            remaining_lengths_.back().second += left;
        else
            remaining_lengths_.emplace_back(length, left);
    }

    // The sums as bits, each count of a length added in binary parts (1, 2, 4, ...).
    if (limit <= 0)
        return;
    const std::size_t words = static_cast<std::size_t>(limit / 64) + 1;
    std::size_t shifts = 0;
    for (const auto& [length, count] : remaining_lengths_)
        shifts += static_cast<std::size_t>(
            std::bit_width(static_cast<std::uint64_t>(std::min<Length>(count, limit / length))));
    if (words * shifts > kMaximumWordOperations)
        return;
    reachable_words_.assign(words, 0);
    reachable_words_[0] = 1;
    Length top = 0;
    for (const auto& [length, count] : remaining_lengths_) {
        Length left = std::min<Length>(count, limit / length);
        for (Length part = 1; left > 0; part *= 2) {
            const Length copies = std::min(part, left);
            left -= copies;
            const std::int64_t shift = copies * length;
            top = std::min(limit, top + shift);
            subsetsum::or_shifted_words(reachable_words_.data(), static_cast<std::size_t>(top / 64), {&shift, 1});
        }
    }
    reachable_limit_ = limit;
}

Length BranchingScheme::unfillable_length(const Node& parent, const Insertion& insertion, Length free_length) const
{
    const BinPos bin_position = insertion.new_bin ? insertion.bin_position : parent.number_of_bins - 1;
    const BinTypeId bin_type_id = bin_type_ids_[static_cast<std::size_t>(bin_position)];
    // After the last item no gap is lost.
    if (!looks_ahead_ || !fill_lengths_positive_[static_cast<std::size_t>(bin_type_id)] || free_length <= 0
        || parent.number_of_items + 1 == instance_->number_of_items())
        return 0;
    if (unfillable_node_id_ == parent.id && unfillable_insertion_ == insertion)
        return unfillable_answer_;
    unfillable_node_id_ = parent.id;
    unfillable_insertion_ = insertion;
    unfillable_answer_ = lookahead_unfillable_length(parent, insertion, bin_position, free_length);
    return unfillable_answer_;
}

Length BranchingScheme::lookahead_unfillable_length(const Node& parent, const Insertion& insertion,
                                                    BinPos bin_position, Length free_length) const
{
    prepare_reachable_lengths(parent, bin_position, insertion.new_bin != 0);

    // The copy the move packs is no longer left.
    const Length moved = added_length(instance_->item_type(insertion.item_type_id));
    const auto left = [&](std::size_t index) {
        return remaining_lengths_[index].second - (remaining_lengths_[index].first == moved ? 1 : 0);
    };
    std::size_t shortest = 0;
    while (shortest < remaining_lengths_.size() && left(shortest) == 0)
        ++shortest;
    if (shortest == remaining_lengths_.size() || free_length < remaining_lengths_[shortest].first)
        return free_length;
    std::size_t second = shortest;
    if (left(shortest) < 2) {
        ++second;
        while (second < remaining_lengths_.size() && left(second) == 0)
            ++second;
    }
    if (second < remaining_lengths_.size()
        && free_length >= remaining_lengths_[shortest].first + remaining_lengths_[second].first) {
        // Several more items fit: the sums of the remaining items, the moved copy among them,
        // bound the fill from above.
        if (reachable_limit_ < free_length)
            return 0;
        return free_length - subsetsum::largest_set_bit(reachable_words_.data(), free_length);
    }
    // One more item at most: the longest that fits.
    auto longest = std::upper_bound(remaining_lengths_.begin(), remaining_lengths_.end(), free_length,
                                    [](Length length, const std::pair<Length, ItemCount>& entry) {
                                        return length < entry.first;
                                    });
    while (left(static_cast<std::size_t>(longest - remaining_lengths_.begin()) - 1) == 0)
        --longest;
    return free_length - std::prev(longest)->first;
}

std::weak_ordering BranchingScheme::lookahead_order(const Values& a, const Values& b) const
{
    if (!looks_ahead_)
        return std::weak_ordering::equivalent;
    // Of two nodes that packed as much length, first the one whose items spread less: items
    // of middling length are the hardest to place last.
    if (a.item_length != b.item_length || a.squared_item_length == b.squared_item_length)
        return std::weak_ordering::equivalent;
    return a.squared_item_length < b.squared_item_length ? std::weak_ordering::less : std::weak_ordering::greater;
}

}  // namespace packing::onedimensional
