#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_block_list_cache.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_blocks.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_usable_lengths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <tuple>
#include <vector>

namespace packing::rectangle {
namespace {

struct ItemSpec {
    Length x;
    Length y;
    ItemCount copies;
    bool oriented = false;
    Profit profit = 1;
};

Instance knapsack(Length bin_x, Length bin_y, const std::vector<ItemSpec>& items)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(bin_x, bin_y);
    for (const ItemSpec& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, item.oriented);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, item.profit);
    }
    return builder.build();
}

// Every item of a block lies inside it, without overlap, and the copies add up.
void expect_consistent(const Instance& instance, const Block& block)
{
    std::vector<ItemCount> copies(static_cast<std::size_t>(instance.number_of_item_types()), 0);
    for (std::size_t i = 0; i < block.items.size(); ++i) {
        const BlockItem& item = block.items[i];
        const Rectangle& rect = instance.item_type(item.item_type_id).rect;
        const Length lx = item.rotate ? rect.y : rect.x;
        const Length ly = item.rotate ? rect.x : rect.y;
        EXPECT_GE(item.x, 0);
        EXPECT_GE(item.y, 0);
        EXPECT_LE(item.x + lx, block.rect.x);
        EXPECT_LE(item.y + ly, block.rect.y);
        for (std::size_t j = 0; j < i; ++j) {
            const BlockItem& other = block.items[j];
            const Rectangle& other_rect = instance.item_type(other.item_type_id).rect;
            const Length other_lx = other.rotate ? other_rect.y : other_rect.x;
            const Length other_ly = other.rotate ? other_rect.x : other_rect.y;
            const bool apart = item.x + lx <= other.x || other.x + other_lx <= item.x || item.y + ly <= other.y
                               || other.y + other_ly <= item.y;
            EXPECT_TRUE(apart) << "items " << i << " and " << j << " overlap";
        }
        ++copies[static_cast<std::size_t>(item.item_type_id)];
    }
    for (const auto& [item_type_id, count] : block.item_type_copies)
        EXPECT_EQ(copies[static_cast<std::size_t>(item_type_id)], count);
    EXPECT_EQ(static_cast<ItemCount>(block.items.size()), block.number_of_items);
}

TEST(MaximalSpacesUsableLengths, SumsOfItemSidesUpToEachLength)
{
    // Attainable x sums: 0, 30, 50, 60, 80, 100.
    const UsableLengths turning = compute_usable_lengths(knapsack(100, 100, {{30, 50, 2}}));
    ASSERT_EQ(turning.largest_x(), 100);
    EXPECT_EQ(turning.x(0), 0);
    EXPECT_EQ(turning.x(29), 0);
    EXPECT_EQ(turning.x(30), 30);
    EXPECT_EQ(turning.x(59), 50);
    EXPECT_EQ(turning.x(79), 60);
    EXPECT_EQ(turning.x(99), 80);
    EXPECT_EQ(turning.x(100), 100);

    // An oriented item adds only its width along x and only its height along y.
    const UsableLengths oriented = compute_usable_lengths(knapsack(100, 120, {{30, 50, 2, true}}));
    ASSERT_EQ(oriented.largest_y(), 120);
    EXPECT_EQ(oriented.x(100), 60);
    EXPECT_EQ(oriented.x(59), 30);
    EXPECT_EQ(oriented.y(99), 50);
    EXPECT_EQ(oriented.y(120), 100);
}

TEST(MaximalSpacesBlocks, ElementaryGridsOfEachItemTypeAndOrientation)
{
    // An item type that fits in no orientation gives no block.
    const Instance none = knapsack(10, 10, {{11, 12, 3}, {12, 3, 2, true}});
    EXPECT_TRUE(compute_bin_type_blocks(none, 0, -1).empty());

    // A square item that may turn: every grid once (the turned grid has the same key).
    const Instance square = knapsack(10, 10, {{4, 4, 3}});
    const BlockList square_blocks = compute_bin_type_blocks(square, 0, -1);
    std::set<std::tuple<Length, Length>> sizes;
    for (const Block& block : square_blocks) {
        EXPECT_TRUE(block.elementary);
        EXPECT_FALSE(block.rotated);
        sizes.insert({block.rect.x, block.rect.y});
        expect_consistent(square, block);
    }
    EXPECT_EQ(square_blocks.size(), sizes.size());
    // 1 × 1, 1 × 2, 2 × 1 copies (3 copies at most, two per side).
    EXPECT_EQ(sizes, (std::set<std::tuple<Length, Length>>{{4, 4}, {4, 8}, {8, 4}}));
}

TEST(MaximalSpacesBlocks, FewItemTypesKeepOnlyFullBlocks)
{
    // A 2 × 1 item beside a 1 × 1 item leaves a hole: with at most 3 item types such a
    // combination is dropped when it leaves the pool.
    const Instance instance = knapsack(3, 2, {{2, 1, 1, true}, {1, 1, 1, true}});
    const BlockList blocks = compute_bin_type_blocks(instance, 0, -1);
    ASSERT_FALSE(blocks.empty());
    bool has_combined = false;
    for (const Block& block : blocks) {
        EXPECT_EQ(block.item_area, block.rect.x * block.rect.y);
        has_combined = has_combined || !block.elementary;
        expect_consistent(instance, block);
    }
    EXPECT_TRUE(has_combined);  // side by side: 3 × 1, full
}

TEST(MaximalSpacesBlocks, CombinationsOfDifferentTypesOrOrientationsOnly)
{
    // Four item types, so blocks with holes are kept too.
    const Instance instance = knapsack(20, 20, {{2, 3, 2}, {5, 5, 1, true}, {7, 1, 1, true}, {1, 9, 1, true}});
    const BlockList blocks = compute_bin_type_blocks(instance, 0, -1);
    for (const Block& block : blocks) {
        expect_consistent(instance, block);
        EXPECT_LE(block.rect.x, 20);
        EXPECT_LE(block.rect.y, 20);
        for (const auto& [item_type_id, copies] : block.item_type_copies)
            EXPECT_LE(copies, instance.item_type(item_type_id).copies);
        if (block.elementary)
            continue;
        EXPECT_EQ(block.item_type_id, -1);
        // No combination of a single item type in a single orientation: the grids hold those.
        bool mixed = block.item_type_copies.size() > 1;
        if (!mixed)
            mixed = std::any_of(block.items.begin(), block.items.end(),
                                [&](const BlockItem& item) { return item.rotate != block.items.front().rotate; });
        EXPECT_TRUE(mixed);
    }
    // The two copies of the first type, one turned beside one not, form a block.
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const Block& block) {
        return !block.elementary && block.item_type_copies.size() == 1 && block.number_of_items == 2;
    }));
}

TEST(MaximalSpacesBlocks, LimitBoundsTheKeptBlocks)
{
    const Instance instance = knapsack(50, 50, {{3, 4, 6}, {5, 2, 6}, {7, 3, 4}, {2, 9, 4}});
    EXPECT_EQ(compute_bin_type_blocks(instance, 0, 200).size(), 200U);
    const BlockList limited = compute_bin_type_blocks(instance, 0, 20);
    EXPECT_EQ(limited.size(), 20U);
    // The best blocks go first: single items before arrangements, denser first.
    EXPECT_EQ(limited.front().number_of_items, 1);
    EXPECT_EQ(compute_blocks(instance, 20).size(), 1U);
}

TEST(MaximalSpacesBlocks, WeightAndHardResourcesRefuseBlocks)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(10, 10);
    builder.set_bin_type_maximum_weight(0, 3.5);
    // 5 copies consume 3, within the relative margin of this capacity; 6 consume 3.5.
    const ResourceId hard = builder.add_bin_type_resource(0, 2.9999999999, false, 0);
    const ResourceId soft = builder.add_bin_type_resource(0, 1.0, true, 5);
    const ItemTypeId light = builder.add_item_type(1, 1, true);
    builder.set_item_type_copies(light, 8);
    builder.set_item_type_weight(light, 0.5);
    // Copies consume 1, then 0.5 each (two schedule values, the last one repeated).
    builder.add_resource_consumption(0, hard, light, {1.0, 0.5});
    builder.add_resource_consumption(0, soft, light, {2.0});
    const Instance instance = builder.build();

    const BlockList blocks = compute_bin_type_blocks(instance, 0, -1);
    ASSERT_FALSE(blocks.empty());
    for (const Block& block : blocks) {
        // At most 7 copies by weight and 5 by the hard resource; the penalized resource
        // refuses nothing.
        EXPECT_LE(block.number_of_items, 5);
        const double copies = block.number_of_items;
        EXPECT_DOUBLE_EQ(block.resource_consumptions[static_cast<std::size_t>(hard)], 1.0 + 0.5 * (copies - 1));
        EXPECT_DOUBLE_EQ(block.resource_consumptions[static_cast<std::size_t>(soft)], 2.0 * copies);
    }
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const Block& block) { return block.number_of_items == 5; }));
}

TEST(MaximalSpacesBlockListCache, EqualInstancesShareTheirBlocks)
{
    const Instance first = knapsack(50, 50, {{3, 4, 6}, {5, 2, 6}, {7, 3, 4}});
    const Instance same = knapsack(50, 50, {{3, 4, 6}, {5, 2, 6}, {7, 3, 4}});
    const Instance other_profit = knapsack(50, 50, {{3, 4, 6}, {5, 2, 6}, {7, 3, 4, false, 2}});
    const Instance other_copies = knapsack(50, 50, {{3, 4, 6}, {5, 2, 5}, {7, 3, 4}});
    BlockListCache cache;
    const auto blocks = cache.blocks(first, 100, nullptr);
    ASSERT_EQ(blocks->size(), 1U);
    EXPECT_EQ((*blocks)[0].size(), compute_bin_type_blocks(first, 0, 100).size());
    EXPECT_EQ(cache.blocks(same, 100, nullptr), blocks);
    // Anything the blocks depend on tells instances apart, and so does the limit.
    EXPECT_NE(cache.blocks(other_profit, 100, nullptr), blocks);
    EXPECT_NE(cache.blocks(other_copies, 100, nullptr), blocks);
    EXPECT_NE(cache.blocks(first, 50, nullptr), blocks);
    EXPECT_EQ(cache.size(), 4U);
}

TEST(MaximalSpacesBlockListCache, CutShortResourcesAndBudgetKeepNothing)
{
    const Instance instance = knapsack(50, 50, {{3, 4, 6}, {5, 2, 6}});
    // Lists the timer cut short may lack blocks.
    std::atomic<bool> ended = true;
    opttools::Timer timer;
    timer.add_end_boolean(&ended);
    BlockListCache cache;
    cache.blocks(instance, 100, &timer);
    EXPECT_EQ(cache.size(), 0U);

    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(10, 10);
    const ResourceId resource = builder.add_bin_type_resource(0, 3, false, 0);
    const ItemTypeId item = builder.add_item_type(1, 1, true);
    builder.add_resource_consumption(0, resource, item, {1.0});
    cache.blocks(builder.build(), 100, nullptr);
    EXPECT_EQ(cache.size(), 0U);

    BlockListCache no_room(0);
    const auto blocks = no_room.blocks(instance, 100, nullptr);
    EXPECT_FALSE((*blocks)[0].empty());
    EXPECT_EQ(no_room.size(), 0U);
}

}  // namespace
}  // namespace packing::rectangle
