#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_branching_scheme.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace packing::rectangle {
namespace {

using Scheme = BranchingSchemeMaximalSpaces;
using Space = Scheme::MaximalSpace;

// A scheme with the blocks and usable lengths it is built from.
struct Fixture {
    explicit Fixture(Instance built)
        : instance(std::move(built)), blocks(compute_blocks(instance, 10000)),
          usable_lengths(compute_usable_lengths(instance)),
          scheme(std::make_unique<Scheme>(instance, blocks, usable_lengths, Scheme::Weights{}))
    {
    }

    // The block of `copies` copies of item type `item_type_id` in its given orientation.
    std::int32_t elementary_block(ItemTypeId item_type_id, ItemCount copies, Length x) const
    {
        const BlockList& list = blocks[0];
        for (std::size_t id = 0; id < list.size(); ++id)
            if (list[id].elementary && list[id].item_type_id == item_type_id && list[id].number_of_items == copies
                && list[id].rect.x == x)
                return static_cast<std::int32_t>(id);
        ADD_FAILURE() << "no such block";
        return -1;
    }

    Instance instance;
    std::vector<BlockList> blocks;
    UsableLengths usable_lengths;
    std::unique_ptr<Scheme> scheme;
};

struct ItemSpec {
    Length x;
    Length y;
    ItemCount copies;
    bool oriented = true;
    Profit profit = 1;
};

InstanceBuilder builder_of(Length bin_x, Length bin_y, const std::vector<ItemSpec>& items,
                           Objective objective = Objective::Knapsack)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.add_bin_type(bin_x, bin_y);
    for (const ItemSpec& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, item.oriented);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, item.profit);
    }
    return builder;
}

Instance instance_of(Length bin_x, Length bin_y, const std::vector<ItemSpec>& items)
{
    return builder_of(bin_x, bin_y, items).build();
}

Scheme::Insertion at_position(std::int32_t block_id, Length x, Length y)
{
    return {block_id, x, y, 0, 0};
}

TEST(MaximalSpacesBranchingScheme, RootSpansTheUsableBinAndBlocksGoBottomLeft)
{
    // No sum of 30s and 20s (two copies) reaches 100 or 80: the usable bin is 60 × 60.
    Fixture fixture(instance_of(100, 80, {{30, 20, 2, false}}));
    Scheme& scheme = *fixture.scheme;
    EXPECT_EQ(scheme.usable_x(), 60);
    EXPECT_EQ(scheme.usable_y(), 60);
    const Scheme::NodePtr root = scheme.root();
    ASSERT_EQ(root->maximal_spaces.size(), 1U);
    EXPECT_EQ(root->maximal_spaces[0], (Space{0, 0, 60, 60}));
    EXPECT_EQ(root->candidate_blocks.size(), fixture.blocks[0].size());

    const auto choice = scheme.choose_space(*root);
    ASSERT_TRUE(choice.has_value());
    EXPECT_FALSE(choice->right);
    EXPECT_FALSE(choice->top);

    // All four walls of the root space count. Alone at the bottom-left corner a block touches
    // half its perimeter, more when it reaches a side of the usable bin.
    const Space& space = root->maximal_spaces[0];
    const double tolerance = 0.0139;
    const Scheme::ContactLists walls = scheme.contact_lists(*root, space, tolerance);
    EXPECT_TRUE(walls.left_wall && walls.bottom_wall && walls.right_wall && walls.top_wall);
    EXPECT_DOUBLE_EQ(scheme.contact_ratio(walls, space, {30, 20}, 0, 0, tolerance), 0.5);
    EXPECT_DOUBLE_EQ(scheme.contact_ratio(walls, space, {30, 60}, 0, 0, tolerance), 120.0 / 180.0);
    EXPECT_DOUBLE_EQ(scheme.contact_ratio(walls, space, {60, 20}, 0, 0, tolerance), 100.0 / 160.0);

    // Every insertion lies in the usable bin, best score first.
    const std::vector<Scheme::Insertion>& insertions = scheme.insertions(*root);
    ASSERT_FALSE(insertions.empty());
    for (std::size_t i = 0; i < insertions.size(); ++i) {
        EXPECT_EQ(insertions[i].x, 0);
        EXPECT_EQ(insertions[i].y, 0);
        if (i > 0) {
            EXPECT_GE(insertions[i - 1].score, insertions[i].score);
        }
    }
}

TEST(MaximalSpacesBranchingScheme, SpaceChoiceByCornerDistanceThenAreaThenCorner)
{
    Fixture fixture(instance_of(10, 10, {{1, 1, 100}}));
    Scheme& scheme = *fixture.scheme;
    Scheme::Packing node = *scheme.root();
    // Both at corner distance 0 with equal areas: the top-right one (corner code 3) wins.
    node.maximal_spaces = {{0, 0, 4, 4}, {6, 6, 4, 4}};
    auto choice = scheme.choose_space(node);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->maximal_space_id, 1);
    EXPECT_TRUE(choice->right && choice->top);
    // A larger area wins before the corner.
    node.maximal_spaces = {{0, 0, 5, 4}, {6, 6, 4, 4}};
    EXPECT_EQ(scheme.choose_space(node)->maximal_space_id, 0);
    // A smaller corner distance wins before the area.
    node.maximal_spaces = {{1, 1, 5, 5}, {0, 0, 2, 2}};
    EXPECT_EQ(scheme.choose_space(node)->maximal_space_id, 1);
    node.maximal_spaces.clear();
    EXPECT_FALSE(scheme.choose_space(node).has_value());
    EXPECT_TRUE(scheme.insertions(node).empty());
}

TEST(MaximalSpacesBranchingScheme, NeighboursTouchWithinTheBlocksTolerance)
{
    Fixture fixture(instance_of(10, 10, {{4, 4, 1}, {2, 2, 4}}));
    Scheme& scheme = *fixture.scheme;
    Scheme::Packing node = *scheme.root();
    scheme.child(node, at_position(fixture.elementary_block(0, 1, 4), 0, 0));
    const auto space = std::find(node.maximal_spaces.begin(), node.maximal_spaces.end(), Space{4, 0, 6, 10});
    ASSERT_NE(space, node.maximal_spaces.end());

    for (const double tolerance : {0.0139, 0.5}) {
        const Scheme::ContactLists contacts = scheme.contact_lists(node, *space, tolerance);
        ASSERT_EQ(contacts.left.size(), 1U);
        EXPECT_EQ(contacts.left[0].start, 0);
        EXPECT_EQ(contacts.left[0].end, 4);
        EXPECT_EQ(contacts.left[0].position, 4);
        EXPECT_FALSE(contacts.left_wall);
        EXPECT_TRUE(contacts.bottom_wall);
        // Flush against the placed block: its left side and the bottom wall.
        EXPECT_DOUBLE_EQ(scheme.contact_ratio(contacts, *space, {2, 2}, 4, 0, tolerance), 0.5);
    }
    // One unit apart: beyond a tolerance of 2 × 0.0139 (truncated to 0), within 2 × 0.5.
    const auto narrow = scheme.contact_lists(node, *space, 0.0139);
    EXPECT_DOUBLE_EQ(scheme.contact_ratio(narrow, *space, {2, 2}, 5, 0, 0.0139), 0.25);
    const auto wide = scheme.contact_lists(node, *space, 0.5);
    EXPECT_DOUBLE_EQ(scheme.contact_ratio(wide, *space, {2, 2}, 5, 0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(scheme.contact_ratio(wide, *space, {2, 2}, 6, 0, 0.5), 0.25);
}

TEST(MaximalSpacesBranchingScheme, PlacedRectanglesCutTheSpaces)
{
    // Covering a whole space removes it without pieces.
    std::vector<Space> spaces = {{0, 0, 4, 4}};
    Scheme::update_maximal_spaces(spaces, {0, 0, 4, 4});
    EXPECT_TRUE(spaces.empty());

    // A rectangle in the middle leaves four pieces, each across the whole space.
    spaces = {{0, 0, 10, 10}};
    Scheme::update_maximal_spaces(spaces, {4, 4, 2, 2});
    EXPECT_EQ(spaces, (std::vector<Space>{{0, 0, 4, 10}, {6, 0, 4, 10}, {0, 0, 10, 4}, {0, 6, 10, 4}}));

    // A piece inside another space is not added.
    spaces = {{0, 0, 10, 2}, {0, 0, 6, 10}};
    Scheme::update_maximal_spaces(spaces, {6, 0, 2, 2});
    EXPECT_EQ(spaces, (std::vector<Space>{{0, 0, 6, 10}, {8, 0, 2, 2}}));

    // A space inside a new piece stays.
    spaces = {{0, 0, 10, 10}, {0, 6, 2, 2}};
    Scheme::update_maximal_spaces(spaces, {4, 0, 2, 10});
    EXPECT_EQ(spaces, (std::vector<Space>{{0, 6, 2, 2}, {0, 0, 4, 10}, {6, 0, 4, 10}}));
}

TEST(MaximalSpacesBranchingScheme, DefectsAreCarvedOutOfTheRoot)
{
    InstanceBuilder builder = builder_of(10, 10, {{3, 5, 10}});
    builder.add_defect(0, 4, 4, 2, 2);
    Fixture fixture(builder.build());
    const Scheme::NodePtr root = fixture.scheme->root();
    // The usable bin is 9 × 10 (three widths, two heights). Of the four pieces around the
    // defect only the two beside it, 10 high, fit a 3 × 5 block.
    EXPECT_EQ(root->maximal_spaces, (std::vector<Space>{{0, 0, 4, 10}, {6, 0, 3, 10}}));
}

TEST(MaximalSpacesBranchingScheme, ChildrenDropCandidatesOverCopiesWeightOrHardCapacity)
{
    InstanceBuilder builder = builder_of(10, 10, {{1, 1, 5, true, 3}});
    builder.set_bin_type_maximum_weight(0, 4);
    builder.set_item_type_weight(0, 1);
    const ResourceId hard = builder.add_bin_type_resource(0, 3, false, 0);
    builder.add_resource_consumption(0, hard, 0, {1});
    const ResourceId soft = builder.add_bin_type_resource(0, 1.5, true, 10);
    builder.add_resource_consumption(0, soft, 0, {1});
    Fixture fixture(builder.build());
    Scheme& scheme = *fixture.scheme;
    const std::int32_t single = fixture.elementary_block(0, 1, 1);
    const std::int32_t pair = fixture.elementary_block(0, 2, 2);
    const auto largest_candidate = [&](const Scheme::Packing& node) {
        ItemCount largest = 0;
        for (const std::int32_t id : node.candidate_blocks)
            largest = std::max(largest, fixture.blocks[0][static_cast<std::size_t>(id)].number_of_items);
        return largest;
    };

    Scheme::Packing node = *scheme.root();
    EXPECT_EQ(largest_candidate(node), 3);  // the hard capacity 3 (weight would allow 4)
    // The penalized resource costs its penalty once, when a block pushes it over 1.5.
    scheme.child(node, at_position(single, 0, 0));
    EXPECT_DOUBLE_EQ(node.profit, 3);
    EXPECT_EQ(largest_candidate(node), 2);
    scheme.child(node, at_position(single, 1, 0));
    EXPECT_DOUBLE_EQ(node.profit, -4);
    EXPECT_EQ(largest_candidate(node), 1);
    EXPECT_EQ(node.resource_consumptions, (std::vector<double>{2, 2}));
    scheme.child(node, at_position(single, 2, 0));
    EXPECT_DOUBLE_EQ(node.profit, -1);
    // Three copies use the hard capacity up: no candidate is left, and no space either.
    EXPECT_TRUE(node.candidate_blocks.empty());
    EXPECT_TRUE(node.maximal_spaces.empty());
    EXPECT_EQ(node.number_of_items, 3);
    EXPECT_EQ(node.number_of_blocks, 3);
    EXPECT_EQ(node.item_type_copies, (std::vector<ItemCount>{3}));
    EXPECT_NE(pair, -1);
}

TEST(MaximalSpacesBranchingScheme, GreedyCompletionStopsWithoutPositiveScore)
{
    Fixture free_items(instance_of(10, 10, {{2, 2, 3, true, 0}}));
    EXPECT_EQ(free_items.scheme->best_insertion(*free_items.scheme->root()).block_id, -1);

    Fixture fixture(instance_of(10, 10, {{5, 5, 4, true, 2}, {3, 3, 2, true, 1}}));
    Scheme& scheme = *fixture.scheme;
    Scheme::Packing completion = *scheme.root();
    scheme.complete_greedily(completion);
    // Four 5 × 5 copies fill the bin.
    EXPECT_DOUBLE_EQ(completion.profit, 8);
    EXPECT_EQ(completion.item_area, 100);
    EXPECT_TRUE(completion.maximal_spaces.empty());
}

TEST(MaximalSpacesBranchingScheme, ChildrenComeOnceWithTheirGuide)
{
    // No block at all: the root's first draw is empty and ends its children.
    Fixture empty(instance_of(10, 10, {{11, 2, 1}}));
    const Scheme::NodePtr leaf = empty.scheme->root();
    EXPECT_FALSE(empty.scheme->children_exhausted(leaf));
    EXPECT_EQ(empty.scheme->next_child(leaf), nullptr);
    EXPECT_EQ(leaf->next_child_pos, 1);
    EXPECT_TRUE(empty.scheme->children_exhausted(leaf));
    EXPECT_EQ(empty.scheme->next_child(leaf), nullptr);
    EXPECT_EQ(leaf->next_child_pos, 2);

    Fixture fixture(instance_of(10, 10, {{5, 5, 2, true, 3}, {4, 3, 3, true, 1}, {2, 7, 2, false, 2}}));
    Scheme& scheme = *fixture.scheme;
    const Scheme::NodePtr root = scheme.root();
    const Scheme::NodePtr first = scheme.next_child(root);
    const Scheme::NodePtr second = scheme.next_child(root);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(root->next_child_pos, 2);
    EXPECT_DOUBLE_EQ(first->guide, first->profit);
    EXPECT_TRUE(first->insertions.empty());
    // A greedy completion that places blocks takes ids too.
    const Scheme::NodePtr third = scheme.next_child(root);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->id, first->id + 1);  // the first child's block fills the usable bin
    ASSERT_GT(second->guide, second->profit);
    EXPECT_GT(third->id - second->id, 1);
    // The guide is the profit of the completion, at least the child's own.
    EXPECT_GE(first->guide, first->profit);
    EXPECT_EQ(first->number_of_blocks, 1);
    // Children follow the root in the queue order.
    EXPECT_TRUE(scheme(root, first));
    EXPECT_FALSE(scheme(first, root));
    EXPECT_EQ(scheme(first, second), first->guide > second->guide
                                         || (first->guide == second->guide && first->profit > second->profit)
                                         || (first->guide == second->guide && first->profit == second->profit
                                             && first->id > second->id));
}

TEST(MaximalSpacesBranchingScheme, UsableLengthsFollowTheRemainingCopies)
{
    Fixture fixture(instance_of(100, 100, {{30, 50, 2, false}}));
    Scheme& scheme = *fixture.scheme;
    Scheme::Packing node = *scheme.root();
    scheme.child(node, at_position(fixture.elementary_block(0, 1, 30), 0, 0));
    scheme.update_usable_lengths(node);
    EXPECT_EQ(scheme.usable_lengths().x(100), 50);
    EXPECT_EQ(scheme.usable_lengths().x(49), 30);
    // The usable bin does not change with it.
    EXPECT_EQ(scheme.usable_x(), 100);
}

TEST(MaximalSpacesBranchingScheme, OnlyKnapsackAndFeasibility)
{
    Fixture fixture(builder_of(10, 10, {{2, 2, 3}}, Objective::BinPacking).build());
    Scheme& scheme = *fixture.scheme;
    const Scheme::NodePtr root = scheme.root();
    const std::string better = testing::message_of<std::logic_error>([&]() { scheme.better(root, root); });
    EXPECT_EQ(testing::text_after_signature(better),
              ": Branching scheme 'rectangle::BranchingSchemeMaximalSpaces' does not support objective 'BinPacking'.");
    EXPECT_NE(better.find("better"), std::string::npos);
    const std::string bound = testing::message_of<std::logic_error>([&]() { scheme.bound(root, root); });
    EXPECT_EQ(testing::text_after_signature(bound), testing::text_after_signature(better));
    EXPECT_NE(bound.find("bound"), std::string::npos);

    Fixture feasibility(builder_of(10, 10, {{2, 2, 3}}, Objective::Feasibility).build());
    const Scheme::NodePtr empty = feasibility.scheme->root();
    auto full = std::make_shared<Scheme::Node>();
    full->number_of_items = 3;
    EXPECT_FALSE(feasibility.scheme->bound(empty, empty));
    // Once the best node holds every item, every node may go.
    EXPECT_TRUE(feasibility.scheme->bound(empty, full));
    full->guide = 1;
    EXPECT_TRUE(feasibility.scheme->better(full, empty));
    EXPECT_FALSE(feasibility.scheme->better(empty, full));
}

}  // namespace
}  // namespace packing::rectangle
