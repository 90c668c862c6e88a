/*
 * Answers requests for block lists from earlier results when the instance yields the same key, and
 * computes them otherwise. A request is looked up under the lock, computed without it, and stored
 * under it again if the result is complete and fits the budget. Callers and cache share the
 * immutable lists through shared pointers, so neither needs to outlive the other.
 */
#include "rectangle/maximal_spaces/maximal_spaces_block_list_cache.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <type_traits>

namespace packing::rectangle {
namespace {

// The fields the block generation reads: per bin type its size, weight limit and eligibility,
// per item type its size, orientation, copies, profit, weight and eligibility. None when some
// bin type has resources (their consumption tables are not worth comparing).
std::optional<std::vector<std::uint64_t>> key_of(const Instance& instance, std::int32_t maximum_number_of_blocks)
{
    std::vector<std::uint64_t> key;
    // Doubles enter by their bits, so equality is exact: 0.0 and -0.0 merely cause a miss.
    // Negative integers wrap to distinct values.
    const auto add = [&key](auto value) {
        if constexpr (std::is_floating_point_v<decltype(value)>)
            key.push_back(std::bit_cast<std::uint64_t>(static_cast<double>(value)));
        else
            key.push_back(static_cast<std::uint64_t>(value));
    };
    add(maximum_number_of_blocks);
    add(instance.number_of_bin_types());
    add(instance.number_of_item_types());
    for (const BinType& bin_type : instance.bin_types()) {
        if (!bin_type.resources.empty())
            return std::nullopt;
        add(bin_type.rect.x);
        add(bin_type.rect.y);
        add(bin_type.maximum_weight);
        // The count goes before the ids so that the key stays unambiguous: ids 4 and 5 are written
        // as 2, 4, 5.
        add(bin_type.eligibility_ids.size());
        for (const EligibilityId eligibility_id : bin_type.eligibility_ids)
            add(eligibility_id);
    }
    // Order matters, because blocks refer to item types by their index.
    for (const ItemType& item_type : instance.item_types()) {
        add(item_type.rect.x);
        add(item_type.rect.y);
        add(item_type.oriented);
        add(item_type.copies);
        add(item_type.profit);
        add(item_type.weight);
        add(item_type.eligibility_id);
    }
    return key;
}

std::size_t bytes_of(const std::vector<BlockList>& lists)
{
    std::size_t bytes = 0;
    // Capacities are counted instead of sizes, since spare room takes memory too.
    for (const BlockList& list : lists)
        for (const Block& block : list)
            bytes += sizeof(Block) + block.items.capacity() * sizeof(BlockItem)
                     + block.item_type_copies.capacity() * sizeof(block.item_type_copies[0])
                     + block.resource_consumptions.capacity() * sizeof(double);
    return bytes;
}

}  // namespace

std::shared_ptr<const std::vector<BlockList>> BlockListCache::blocks(const Instance& instance,
                                                                     std::int32_t maximum_number_of_blocks,
                                                                     const opttools::Timer* timer)
{
    const std::optional<Key> key = key_of(instance, maximum_number_of_blocks);
    if (key) {
        // The lock ends with this scope, so a long computation holds up no other thread.
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&key](const Entry& entry) { return entry.key == *key; });
        if (found != entries_.end())
            return found->blocks;
    }
    auto computed =
        std::make_shared<const std::vector<BlockList>>(compute_blocks(instance, maximum_number_of_blocks, timer));
    // A list the timer may have cut short must not be served later to a caller with time left.
    if (!key || (timer != nullptr && timer->needs_to_end()))
        return computed;
    const std::size_t bytes = bytes_of(*computed);
    const std::lock_guard lock(mutex_);
    // Another thread may have stored the same key meanwhile; a second entry would charge the
    // budget twice.
    const bool known = std::any_of(entries_.begin(), entries_.end(), [&key](const Entry& entry) { return entry.key == *key; });
    // Nothing is evicted. A list too large is passed over, yet a smaller one may still fit later.
    if (!known && used_bytes_ + bytes <= budget_bytes_) {
        entries_.push_back({*key, computed});
        used_bytes_ += bytes;
    }
    return computed;
}

std::size_t BlockListCache::size() const
{
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace packing::rectangle
