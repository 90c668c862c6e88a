#include "rectangle/maximal_spaces/maximal_spaces_blocks.hpp"

#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ranges>
#include <set>
#include <span>
#include <unordered_set>

namespace packing::rectangle {
namespace {

// A resource may be exceeded by this relative margin before a block is refused.
constexpr double kCapacityTolerance = 1.000000001;

double density(const Block& block)
{
    return block.profit / (static_cast<double>(block.rect.x) * static_cast<double>(block.rect.y));
}

// The pool's order: single items before arrangements, then higher density, then fewer items.
bool worse(const Block& a, const Block& b)
{
    if (a.number_of_items > 1 && b.number_of_items == 1)
        return true;
    if (a.number_of_items == 1 && b.number_of_items > 1)
        return false;
    const double density_a = density(a);
    const double density_b = density(b);
    if (density_a != density_b)
        return density_a < density_b;
    return a.number_of_items > b.number_of_items;
}

// How to lay out the items of a block once it is kept: a grid of one item type, or two kept
// blocks (by their ids) side by side or one above the other. Blocks that leave the pool unkept
// never need their items.
struct Recipe {
    bool elementary = false;
    Length item_x = 0;  // an elementary block's item lengths along x and y
    Length item_y = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t first = -1;
    std::int32_t second = -1;
    bool above = false;
};

struct BlockSummary {
    // The block's copies in the shared list of all kept blocks' copies.
    std::size_t copies_begin = 0;
    std::size_t copies_end = 0;
    Length x = 0;
    Length y = 0;
    Weight weight = 0;
    Profit profit = 0;
    ItemCount number_of_items = 0;
    ItemTypeId item_type_id = -1;
    bool elementary = false;
    bool rotated = false;
};

struct PoolBlock {
    Block block;
    Recipe recipe;
};

struct PoolOrder {
    bool operator()(const PoolBlock& a, const PoolBlock& b) const { return worse(a.block, b.block); }
};

using Copies = std::vector<std::pair<ItemTypeId, ItemCount>>;
using CopiesView = std::span<const std::pair<ItemTypeId, ItemCount>>;

// Blocks of equal size holding the same copies are the same block for the search. The set of
// keys is searched with a view, so that a candidate needs no key of its own until it is new.
struct KeyView {
    Length x = 0;
    Length y = 0;
    CopiesView copies;
};

struct BlockKey {
    Length x = 0;
    Length y = 0;
    Copies copies;

    KeyView view() const { return {x, y, copies}; }
};

struct BlockKeyHash {
    using is_transparent = void;

    std::size_t operator()(const KeyView& key) const
    {
        std::size_t hash = 0;
        const auto fold = [&hash](std::int64_t value) {
            hash ^= std::hash<std::int64_t>()(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        };
        fold(key.x);
        fold(key.y);
        for (const auto& [item_type_id, copies] : key.copies) {
            fold(item_type_id);
            fold(copies);
        }
        return hash;
    }
    std::size_t operator()(const BlockKey& key) const { return (*this)(key.view()); }
};

struct BlockKeyEqual {
    using is_transparent = void;

    static bool equal(const KeyView& a, const KeyView& b)
    {
        return a.x == b.x && a.y == b.y && std::ranges::equal(a.copies, b.copies);
    }
    bool operator()(const BlockKey& a, const BlockKey& b) const { return equal(a.view(), b.view()); }
    bool operator()(const KeyView& a, const BlockKey& b) const { return equal(a, b.view()); }
    bool operator()(const BlockKey& a, const KeyView& b) const { return equal(a.view(), b); }
};

KeyView key_of(const Block& block)
{
    return {block.rect.x, block.rect.y, block.item_type_copies};
}

// What the copies of each item type consume of each resource of one bin type, from running
// sums of the consumption schedules.
class ConsumptionTables {
public:
    ConsumptionTables(const Instance& instance, BinTypeId bin_type_id)
        : resources_(instance.bin_type(bin_type_id).resources), per_item_type_(at(instance.number_of_item_types()))
    {
        for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
            for (const ResourceConsumptionIndex& index : instance.resource_consumptions(item_type_id, bin_type_id)) {
                const std::vector<double>& schedule =
                    resources_[at(index.resource_id)].consumptions[at(index.consumption_pos)].schedule;
                Table table{index.resource_id, {0.0}, schedule.empty() ? 0.0 : schedule.back()};
                for (const double value : schedule)
                    table.running_sums.push_back(table.running_sums.back() + value);
                per_item_type_[at(item_type_id)].push_back(std::move(table));
            }
        }
    }

    std::vector<double> consumptions(const Copies& copies) const
    {
        std::vector<double> result(resources_.size(), 0.0);
        for (const auto& [item_type_id, count] : copies) {
            for (const Table& table : per_item_type_[at(item_type_id)]) {
                const auto length = static_cast<std::int64_t>(table.running_sums.size()) - 1;
                if (length == 0 || count <= 0)
                    continue;
                double consumption = table.running_sums[at(std::min<std::int64_t>(count, length))];
                if (count > length)
                    consumption += table.last_value * static_cast<double>(count - length);
                result[at(table.resource_id)] += consumption;
            }
        }
        return result;
    }

    // Hard capacities hold; penalized resources never refuse a block.
    bool satisfied(const std::vector<double>& consumptions) const
    {
        for (std::size_t resource = 0; resource < resources_.size(); ++resource)
            if (!resources_[resource].penalize
                && consumptions[resource] > resources_[resource].capacity * kCapacityTolerance)
                return false;
        return true;
    }

private:
    struct Table {
        ResourceId resource_id = 0;
        std::vector<double> running_sums;  // entry k: the first k copies
        double last_value = 0;
    };

    const std::vector<BinTypeResource>& resources_;
    std::vector<std::vector<Table>> per_item_type_;
};

// Merges two copy lists by item type id into `merged`; false when some item type would have
// more copies than the instance holds.
bool merge_copies(const Instance& instance, CopiesView a, CopiesView b, Copies& merged)
{
    merged.clear();
    auto first = a.begin();
    auto second = b.begin();
    while (first != a.end() || second != b.end()) {
        if (second == b.end() || (first != a.end() && first->first < second->first)) {
            merged.push_back(*first++);
        } else if (first == a.end() || second->first < first->first) {
            merged.push_back(*second++);
        } else {
            merged.emplace_back(first->first, first->second + second->second);
            ++first;
            ++second;
        }
        if (merged.back().second > instance.item_type(merged.back().first).copies)
            return false;
    }
    return true;
}

// The bounded pool of candidate blocks, worst first, with the keys of the blocks generated and
// not evicted since.
class BlockPool {
public:
    explicit BlockPool(std::int32_t maximum_size) : maximum_size_(maximum_size) {}

    bool empty() const { return blocks_.empty(); }
    bool full() const { return maximum_size_ != -1 && std::ssize(blocks_) >= maximum_size_; }
    // Whether a new combination (never a single item) may enter the full pool: it must beat
    // the worst block, whose density is kept at hand.
    bool admits(Profit profit, const Rectangle& rect, ItemCount number_of_items) const
    {
        if (worst_items_ == 1 && number_of_items > 1)
            return false;
        if (worst_items_ > 1 && number_of_items == 1)
            return true;
        if (!may_reach_worst_density(profit, rect))
            return false;
        const double area = static_cast<double>(rect.x) * static_cast<double>(rect.y);
        if (profit > worst_profit(area) + std::abs(worst_profit(area)) * kDensityMargin)
            return true;
        const double candidate_density = profit / area;
        return candidate_density > worst_density_
               || (candidate_density == worst_density_ && number_of_items < worst_items_);
    }
    // The full pool takes no combination while its worst block is a single item.
    bool admits_combinations() const { return worst_items_ != 1; }
    // False when a block of this profit and size is clearly less dense than the worst block.
    // Far from the worst density a product decides as the quotient would (the margin is far
    // above the rounding errors); near it `admits` computes the quotient.
    bool may_reach_worst_density(Profit profit, const Rectangle& rect) const
    {
        const double worst = worst_profit(static_cast<double>(rect.x) * static_cast<double>(rect.y));
        return profit >= worst - std::abs(worst) * kDensityMargin;
    }
    bool generated(const KeyView& key) const { return keys_.contains(key); }

    // An evicted block's key is forgotten, so the same block may come again.
    void insert(PoolBlock&& entry)
    {
        const KeyView key = key_of(entry.block);
        keys_.insert(BlockKey{key.x, key.y, entry.block.item_type_copies});
        blocks_.insert(std::move(entry));
        if (maximum_size_ != -1 && std::ssize(blocks_) > maximum_size_) {
            const auto evicted = keys_.find(key_of(blocks_.begin()->block));
            if (evicted != keys_.end())
                keys_.erase(evicted);
            blocks_.erase(blocks_.begin());
        }
        remember_worst();
    }

    PoolBlock take_best()
    {
        PoolBlock best = std::move(blocks_.extract(std::prev(blocks_.end())).value());
        if (!blocks_.empty())
            remember_worst();
        return best;
    }

private:
    static constexpr double kDensityMargin = 1e-9;

    double worst_profit(double area) const { return worst_density_ * area; }

    void remember_worst()
    {
        worst_density_ = density(blocks_.begin()->block);
        worst_items_ = blocks_.begin()->block.number_of_items;
    }

    std::int32_t maximum_size_;
    double worst_density_ = 0;
    ItemCount worst_items_ = 0;
    std::multiset<PoolBlock, PoolOrder> blocks_;
    std::unordered_set<BlockKey, BlockKeyHash, BlockKeyEqual> keys_;
};

// The first kept block, from `from` on in id order, that may form with `block` a combination
// that fits the bin and that the pool, in its present state, admits in at least one of the two
// directions; the number of kept blocks when there is none. The tests of the combination loop,
// on the kept blocks' lengths and profits alone: most kept blocks fail them.
std::int32_t next_partner(const Block& block, const Rectangle& bin, const BlockPool& pool,
                          const std::vector<Length>& kept_x, const std::vector<Length>& kept_y,
                          const std::vector<Profit>& kept_profits, std::int32_t from)
{
    const auto end = static_cast<std::int32_t>(kept_x.size());
    const Length room_x = bin.x - block.rect.x;
    const Length room_y = bin.y - block.rect.y;
    if (!pool.full()) {
        for (std::int32_t id = from; id < end; ++id)
            if (kept_x[at(id)] <= room_x || kept_y[at(id)] <= room_y)
                return id;
        return end;
    }
    if (!pool.admits_combinations())
        return end;
    for (std::int32_t id = from; id < end; ++id) {
        const Length x = kept_x[at(id)];
        const Length y = kept_y[at(id)];
        const Profit profit = block.profit + kept_profits[at(id)];
        if ((x <= room_x && pool.may_reach_worst_density(profit, {block.rect.x + x, std::max(block.rect.y, y)}))
            || (y <= room_y && pool.may_reach_worst_density(profit, {std::max(block.rect.x, x), block.rect.y + y})))
            return id;
    }
    return end;
}

// Combinations are laid out when they are kept, after both their parts.
void lay_out_items(const BlockList& kept, const Recipe& recipe, Block& block)
{
    if (recipe.elementary) {
        block.items.reserve(at(block.number_of_items));
        for (std::int32_t column = 0; column < recipe.columns; ++column)
            for (std::int32_t row = 0; row < recipe.rows; ++row)
                block.items.push_back({block.item_type_id, column * recipe.item_x, row * recipe.item_y, block.rotated});
        return;
    }
    const Block& first = kept[at(recipe.first)];
    const Block& second = kept[at(recipe.second)];
    block.items = first.items;
    const Length shift_x = recipe.above ? 0 : first.rect.x;
    const Length shift_y = recipe.above ? first.rect.y : 0;
    for (BlockItem item : second.items) {
        item.x += shift_x;
        item.y += shift_y;
        block.items.push_back(item);
    }
}

void add_elementary_blocks(const Instance& instance, const BinType& bin_type, BinTypeId bin_type_id,
                           const ConsumptionTables& tables, BlockPool& pool)
{
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item = instance.item_type(item_type_id);
        // Items the bin type does not accept never form a block.
        if (item.copies <= 0 || !instance.item_type_fits_bin_type(item_type_id, bin_type_id))
            continue;
        for (const bool rotated : {false, true}) {
            if (rotated && item.oriented)
                continue;
            const Length a = rotated ? item.rect.y : item.rect.x;
            const Length b = rotated ? item.rect.x : item.rect.y;
            const auto columns = static_cast<std::int32_t>(std::min<Length>(bin_type.rect.x / a, item.copies));
            for (std::int32_t k = 1; k <= columns; ++k) {
                const auto rows = static_cast<std::int32_t>(std::min<Length>(item.copies / k, bin_type.rect.y / b));
                for (std::int32_t l = 1; l <= rows; ++l) {
                    const ItemCount count = k * l;
                    PoolBlock entry;
                    Block& block = entry.block;
                    block.rect = {k * a, l * b};
                    block.item_area = count * item.rect.x * item.rect.y;
                    block.profit = count * item.profit;
                    block.weight = count * item.weight;
                    block.elementary = true;
                    block.item_type_id = item_type_id;
                    block.rotated = rotated;
                    block.item_type_copies = {{item_type_id, count}};
                    block.number_of_items = count;
                    if (block.weight > bin_type.maximum_weight)
                        continue;
                    block.resource_consumptions = tables.consumptions(block.item_type_copies);
                    if (!tables.satisfied(block.resource_consumptions))
                        continue;
                    entry.recipe = {true, a, b, k, l, -1, -1, false};
                    if (!pool.generated(key_of(block)))
                        pool.insert(std::move(entry));
                }
            }
        }
    }
}

}  // namespace

BlockList compute_bin_type_blocks(const Instance& instance, BinTypeId bin_type_id,
                                  std::int32_t maximum_number_of_blocks, const opttools::Timer* timer)
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const ConsumptionTables tables(instance, bin_type_id);
    BlockPool pool(maximum_number_of_blocks);
    BlockList kept;
    // What the combination loop reads of the kept blocks, packed for a fast scan.
    std::vector<BlockSummary> summaries;
    Copies kept_copies;
    std::vector<Length> kept_x;
    std::vector<Length> kept_y;
    std::vector<Profit> kept_profits;
    Copies merged;
    add_elementary_blocks(instance, bin_type, bin_type_id, tables, pool);

    // With few item types only perfectly filled blocks are kept: the search then builds its
    // packings from full rectangles.
    const bool only_full_blocks = instance.number_of_item_types() <= 3;
    while (!pool.empty()) {
        if (maximum_number_of_blocks != -1 && std::ssize(kept) >= maximum_number_of_blocks)
            break;
        // Each block taken is tried against every kept one: the work grows with the square of
        // the limit, so a search short of time starts with the blocks it has.
        if (timer != nullptr && timer->needs_to_end())
            break;
        PoolBlock taken = pool.take_best();
        Block& best = taken.block;
        if (only_full_blocks
            && static_cast<double>(best.item_area)
                       / (static_cast<double>(best.rect.x) * static_cast<double>(best.rect.y))
                   != 1.0)
            continue;

        const auto best_id = static_cast<std::int32_t>(kept.size());
        for (std::int32_t other_id = 0; other_id < best_id; ++other_id) {
            other_id = next_partner(best, bin_type.rect, pool, kept_x, kept_y, kept_profits, other_id);
            if (other_id == best_id)
                break;
            const BlockSummary& other = summaries[at(other_id)];
            if (best.elementary && other.elementary && best.item_type_id == other.item_type_id
                && best.rotated == other.rotated)
                continue;
            for (const bool above : {false, true}) {
                const Rectangle rect = above ? Rectangle{std::max(best.rect.x, other.x), best.rect.y + other.y}
                                             : Rectangle{best.rect.x + other.x, std::max(best.rect.y, other.y)};
                const Weight weight = best.weight + other.weight;
                if (weight > bin_type.maximum_weight || rect.x > bin_type.rect.x || rect.y > bin_type.rect.y)
                    continue;
                const Profit profit = best.profit + other.profit;
                const ItemCount number_of_items = best.number_of_items + other.number_of_items;
                if (pool.full() && !pool.admits(profit, rect, number_of_items))
                    continue;
                const Block& other_block = kept[at(other_id)];
                const CopiesView other_copies(kept_copies.data() + other.copies_begin,
                                              kept_copies.data() + other.copies_end);
                if (!merge_copies(instance, best.item_type_copies, other_copies, merged))
                    continue;
                if (pool.generated({rect.x, rect.y, merged}))
                    continue;
                PoolBlock entry;
                Block& combined = entry.block;
                combined.rect = rect;
                combined.item_type_copies = merged;
                combined.resource_consumptions = tables.consumptions(combined.item_type_copies);
                if (!tables.satisfied(combined.resource_consumptions))
                    continue;
                combined.item_area = best.item_area + other_block.item_area;
                combined.profit = profit;
                combined.weight = weight;
                combined.number_of_items = number_of_items;
                entry.recipe = {false, 0, 0, 0, 0, best_id, other_id, above};
                pool.insert(std::move(entry));
            }
        }
        lay_out_items(kept, taken.recipe, best);
        const std::size_t copies_begin = kept_copies.size();
        kept_copies.insert(kept_copies.end(), best.item_type_copies.begin(), best.item_type_copies.end());
        summaries.push_back({copies_begin, kept_copies.size(), best.rect.x, best.rect.y, best.weight, best.profit, best.number_of_items, best.item_type_id,
                             best.elementary, best.rotated});
        kept_x.push_back(best.rect.x);
        kept_y.push_back(best.rect.y);
        kept_profits.push_back(best.profit);
        kept.push_back(std::move(best));
    }
    return kept;
}

std::vector<BlockList> compute_blocks(const Instance& instance, std::int32_t maximum_number_of_blocks,
                                      const opttools::Timer* timer)
{
    std::vector<BlockList> blocks;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id)
        blocks.push_back(compute_bin_type_blocks(instance, bin_type_id, maximum_number_of_blocks, timer));
    return blocks;
}

}  // namespace packing::rectangle
