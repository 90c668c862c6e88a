#include "rectangle/onedimensional/branching_scheme.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/tests/test_support.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace packing::onedimensional {
namespace {

using rectangle::testing::refusal_text;
using NodePtr = BranchingScheme::NodePtr;
using Insertion = BranchingScheme::Insertion;

struct BinSpec {
    Length length;
    BinCount copies;
};

struct ItemSpec {
    Length length;
    ItemCount copies = 1;
    Length nesting_length = 0;
};

Instance make_instance(Objective objective, const std::vector<BinSpec>& bins, const std::vector<ItemSpec>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    for (const BinSpec& bin : bins)
        builder.set_bin_type_copies(builder.add_bin_type(bin.length), bin.copies);
    for (const ItemSpec& item : items) {
        const ItemTypeId id = builder.add_item_type(item.length);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_nesting_length(id, item.nesting_length);
    }
    return builder.build();
}

// Follows the moves from the root, each naming the item type and the new bin position (-1: the
// last bin).
NodePtr follow(BranchingScheme& scheme, const std::vector<Insertion>& moves)
{
    NodePtr node = scheme.root();
    for (const Insertion& move : moves)
        node = scheme.child(node, move);
    return node;
}

Insertion same_bin(ItemTypeId item_type_id) { return {item_type_id, 0, -1}; }
Insertion new_bin(ItemTypeId item_type_id, BinPos position) { return {item_type_id, 1, position}; }

TEST(OneDimensionalBranchingScheme, KnapsackBinOrderTakesShorterBinTypesFirst)
{
    const Instance knapsack = make_instance(Objective::Knapsack, {{9, 1}, {4, 2}, {9, 1}, {4, 1}}, {{1}});
    const BranchingScheme scheme(knapsack, 0);
    EXPECT_EQ(scheme.bin_type_ids(), (std::vector<BinTypeId>{1, 1, 3, 0, 2}));
    EXPECT_EQ(scheme.bin_start_positions(), (std::vector<Length>{0, 4, 8, 12, 21}));

    const Instance packing = make_instance(Objective::BinPacking, {{9, 1}, {4, 2}}, {{1}});
    EXPECT_EQ(BranchingScheme(packing, 0).bin_type_ids(), (std::vector<BinTypeId>{0, 1, 1}));
}

TEST(OneDimensionalBranchingScheme, InsertionsFillTheLastBinBeforeOpeningTheNextThatTakesAnItem)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.add_bin_type(10);
    builder.add_bin_type_eligibility(builder.add_bin_type(10), 3);  // accepts neither item type
    builder.set_bin_type_copies(builder.add_bin_type(6), 2);
    builder.set_item_type_copies(builder.add_item_type(6), 2);
    builder.set_item_type_eligibility(0, 1);
    builder.set_item_type_eligibility(builder.add_item_type(3), 1);
    builder.add_bin_type_eligibility(0, 1);
    builder.add_bin_type_eligibility(2, 1);
    const Instance instance = builder.build();
    BranchingScheme scheme(instance, 0);

    const NodePtr root = scheme.root();
    EXPECT_EQ(scheme.insertions(root), (std::vector<Insertion>{new_bin(0, 0), new_bin(1, 0)}));
    const NodePtr first = scheme.child(root, new_bin(0, 0));
    EXPECT_EQ(scheme.insertions(first), (std::vector<Insertion>{same_bin(1)}));
    const NodePtr full = scheme.child(first, same_bin(1));
    // Position 1 accepts neither item type: the next candidates open position 2.
    EXPECT_EQ(scheme.insertions(full), (std::vector<Insertion>{new_bin(0, 2)}));
    const NodePtr last = scheme.child(full, new_bin(0, 2));
    EXPECT_EQ(last->number_of_bins, 3);
    EXPECT_EQ(last->current_length, 26);
    EXPECT_EQ(last->waste, 11);
    EXPECT_TRUE(scheme.leaf(last));

    const Solution solution = scheme.to_solution(last);
    EXPECT_EQ(solution.number_of_bins(), 3);  // the skipped bin stays empty
    EXPECT_TRUE(solution.bin(1).items.empty());
    EXPECT_TRUE(solution.feasible());
}

// With bins of one type and no rule that depends on the order in a bin, each packing is
// searched once: a bin opens with the longest item left and takes no item longer than its last.
TEST(OneDimensionalBranchingScheme, PlainBinPackingSearchesEachPackingInOneOrder)
{
    const Instance instance = make_instance(Objective::BinPacking, {{10, 3}}, {{3, 2}, {5}, {4}});
    BranchingScheme scheme(instance, 0);
    const NodePtr root = scheme.root();
    EXPECT_EQ(scheme.insertions(root), (std::vector<Insertion>{new_bin(1, 0)}));
    const NodePtr five = scheme.child(root, new_bin(1, 0));
    EXPECT_EQ(scheme.insertions(five), (std::vector<Insertion>{same_bin(0), same_bin(2)}));
    const NodePtr three = scheme.child(five, same_bin(0));
    // Only a 3 may follow a 3, and it does not fit: the next bin opens with the 4.
    EXPECT_EQ(scheme.insertions(three), (std::vector<Insertion>{new_bin(2, 1)}));

    // Nesting makes the order in a bin matter, and another bin type the order of the bins.
    const Instance nested = make_instance(Objective::BinPacking, {{10, 3}}, {{3, 2, 1}, {5}, {4}});
    BranchingScheme nested_scheme(nested, 0);
    EXPECT_EQ(nested_scheme.insertions(nested_scheme.root()).size(), 3U);
    const Instance two_types = make_instance(Objective::BinPacking, {{10, 3}, {12, 1}}, {{3, 2}, {5}, {4}});
    BranchingScheme free_order(two_types, 0);
    EXPECT_EQ(free_order.insertions(free_order.root()).size(), 3U);
    BranchingScheme asked_free(instance, 0, false);
    EXPECT_EQ(asked_free.insertions(asked_free.root()).size(), 3U);
}

TEST(OneDimensionalBranchingScheme, ChildrenKeepTheNestedAndSquaredLengths)
{
    const Instance instance = make_instance(Objective::BinPacking, {{20, 1}}, {{10}, {8, 1, 3}, {5, 1, -2}});
    BranchingScheme scheme(instance, 0);
    const NodePtr node = follow(scheme, {new_bin(0, 0), same_bin(1), same_bin(2)});
    EXPECT_EQ(node->last_bin_length, 10 + 5 + 7);  // a negative nesting pushes the item away
    EXPECT_EQ(node->item_length, 23);
    EXPECT_EQ(node->nested_item_length, 10 + 5 + 5);
    EXPECT_EQ(node->squared_item_length, 100 + 64 + 25);
    EXPECT_EQ(node->waste, -1);
    EXPECT_EQ(node->id, 3);
    EXPECT_EQ(node->item_number_of_copies, (std::vector<ItemCount>{1, 1, 1}));
}

TEST(OneDimensionalBranchingScheme, ResourcesRefuseMovesAndPenalizeProfit)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    const BinTypeId bin = builder.add_bin_type(100);
    const ResourceId hard = builder.add_bin_type_resource(bin, 3, false, 0);
    const ResourceId soft = builder.add_bin_type_resource(bin, 1, true, 0.5);
    const ItemTypeId item = builder.add_item_type(1);
    builder.set_item_type_copies(item, 5);
    builder.add_resource_consumption(bin, hard, item, {1, 2});
    builder.add_resource_consumption(bin, soft, item, {1});
    const Instance instance = builder.build();
    BranchingScheme scheme(instance, 4);

    const NodePtr one = follow(scheme, {new_bin(0, 0)});
    EXPECT_EQ(one->profit, 1);  // the soft load 1 is not above its capacity
    const NodePtr two = scheme.child(one, same_bin(0));
    EXPECT_EQ(two->last_bin_resource_consumptions, (std::vector<double>{3, 2}));
    EXPECT_EQ(two->profit, 2 - 0.5);
    EXPECT_TRUE(scheme.insertions(two).empty());  // a third copy would load the hard resource to 5
}

TEST(OneDimensionalBranchingScheme, BinPackingComparisonAndBound)
{
    const Instance instance = make_instance(Objective::BinPacking, {{10, 3}}, {{6}, {6}, {4}});
    BranchingScheme scheme(instance, 0);
    const NodePtr partial = follow(scheme, {new_bin(0, 0)});
    const NodePtr complete = follow(scheme, {new_bin(0, 0), same_bin(2), new_bin(1, 1)});
    const NodePtr worse = follow(scheme, {new_bin(0, 0), new_bin(1, 1), new_bin(2, 2)});
    EXPECT_TRUE(scheme.better(complete, partial));
    EXPECT_FALSE(scheme.better(partial, complete));
    EXPECT_TRUE(scheme.better(complete, worse));
    // An incomplete best prunes nothing; a complete one of 2 bins prunes what needs 2.
    EXPECT_FALSE(scheme.bound(partial, partial));
    EXPECT_TRUE(scheme.bound(partial, complete));
    EXPECT_FALSE(scheme.bound(partial, worse));
    // Two bins of 10 cannot hold 6 + 6 + 4 + 4 with a gap of 4 before them.
    const Instance tight = make_instance(Objective::BinPacking, {{10, 2}}, {{6}, {6}, {4}, {4}});
    BranchingScheme tight_scheme(tight, 0);
    const NodePtr gap = follow(tight_scheme, {new_bin(0, 0), new_bin(1, 1)});
    const NodePtr best = follow(tight_scheme, {new_bin(0, 0), same_bin(2), new_bin(1, 1), same_bin(3)});
    EXPECT_TRUE(tight_scheme.bound(gap, best));
    // The candidate form agrees without building the child.
    EXPECT_TRUE(scheme.bound(partial, same_bin(2), complete));
}

TEST(OneDimensionalBranchingScheme, ObjectivesWithoutComparisonAreRefused)
{
    const Instance instance = make_instance(Objective::OpenDimensionX, {{10, 1}}, {{6}});
    BranchingScheme scheme(instance, 0);
    const NodePtr root = scheme.root();
    for (const auto& call : {std::function<void()>([&]() { (void)scheme.better(root, root); }),
                             std::function<void()>([&]() { (void)scheme.bound(root, root); })})
        EXPECT_EQ(refusal_text<std::logic_error>(call),
                  ": branching scheme 'onedimensional::BranchingScheme' does not support objective "
                  "'OpenDimensionX'.");
}

TEST(OneDimensionalBranchingScheme, GuidesOrderNodesThenIdsDecide)
{
    const Instance instance = make_instance(Objective::Knapsack, {{10, 2}}, {{6}, {3}, {2}});
    BranchingScheme scheme(instance, 6);
    const NodePtr root = scheme.root();
    const NodePtr six = scheme.child(root, new_bin(0, 0));
    const NodePtr three = scheme.child(root, new_bin(1, 0));
    const NodePtr skip = scheme.child(root, new_bin(1, 1));  // waste 10
    EXPECT_TRUE(scheme(six, three));                        // equal waste: smaller id first
    EXPECT_FALSE(scheme(three, six));
    EXPECT_TRUE(scheme(three, skip));
    BranchingScheme by_length(instance, 0);
    EXPECT_TRUE(by_length(six, skip));
    EXPECT_FALSE(by_length(skip, six));
    // The root's 0 / 0 ratio goes after every number, both ways.
    EXPECT_TRUE(by_length(six, root));
    EXPECT_FALSE(by_length(root, six));
    // Guide 7: the profit bound, larger first.
    BranchingScheme by_bound(instance, 7);
    EXPECT_EQ(by_bound.upper_bound(six), 11);  // everything still fits in the 14 left
    EXPECT_EQ(by_bound.upper_bound(skip), 3 + 7);  // 7 left for 8 of items, at profit 1 per unit
    EXPECT_TRUE(by_bound(six, skip));
}

TEST(OneDimensionalBranchingScheme, EqualCopiesShareAKeyAndTheShorterDominates)
{
    const Instance instance = make_instance(Objective::BinPacking, {{10, 2}}, {{6}, {5, 1, 1}, {3}});
    BranchingScheme scheme(instance, 0);
    const NodePtr c = follow(scheme, {new_bin(2, 0), same_bin(0), new_bin(1, 1)});
    const NodePtr d = follow(scheme, {new_bin(0, 0), same_bin(2), new_bin(1, 1)});
    const NodePtr one_bin = follow(scheme, {new_bin(0, 0), same_bin(2), same_bin(1)});
    const auto hasher = scheme.node_hasher();
    EXPECT_TRUE(hasher(one_bin, d));
    EXPECT_EQ(hasher(one_bin), hasher(d));
    EXPECT_FALSE(scheme.dominates(one_bin, d));  // other bins
    EXPECT_EQ(c->current_length, d->current_length);
    EXPECT_TRUE(scheme.dominates(c, d));
    EXPECT_TRUE(scheme.dominates(d, c));

    // With every item type unbounded in copies all keys hash alike.
    const Instance unbounded = make_instance(Objective::Knapsack, {{4, 1}}, {{2, 2}, {4, 1}});
    BranchingScheme unbounded_scheme(unbounded, 0);
    const NodePtr one = follow(unbounded_scheme, {new_bin(0, 0)});
    const NodePtr other = follow(unbounded_scheme, {new_bin(1, 0)});
    EXPECT_EQ(unbounded_scheme.node_hasher()(one), 0u);
    EXPECT_FALSE(unbounded_scheme.node_hasher()(one, other));
}

TEST(OneDimensionalBranchingScheme, TheGapNoRemainingItemFillsIsWaste)
{
    struct Case {
        std::vector<BinSpec> bins;
        std::vector<ItemSpec> items;
        std::vector<Insertion> moves;
        Length unfillable;
    };
    const Case cases[] = {
        // One more item fits at most: the longest left, not the copy the move packed.
        {{{10, 2}}, {{5}, {4}}, {new_bin(0, 0)}, 1},
        {{{10, 2}}, {{5, 2}, {4}}, {new_bin(0, 0)}, 0},
        // Nothing left fits: the whole gap.
        {{{10, 2}}, {{6}, {6}, {3}}, {new_bin(0, 0), same_bin(2)}, 1},
        // Several fit: the largest sum of 30, 30 and 7 up to 70 is 67.
        {{{100, 1}}, {{30, 3}, {7}}, {new_bin(0, 0)}, 3},
        // A negative nesting: the items behind add 6 each, and 6 + 6 > 10.
        {{{20, 2}}, {{10}, {5, 2, -1}}, {new_bin(0, 0)}, 4},
        // The last item packed: no gap is waste.
        {{{10, 2}}, {{6}}, {new_bin(0, 0)}, 0},
    };
    for (const Case& test : cases) {
        const Instance instance = make_instance(Objective::BinPacking, test.bins, test.items);
        BranchingScheme scheme(instance, 0);
        const NodePtr node = follow(scheme, test.moves);
        EXPECT_EQ(node->unfillable_length, test.unfillable) << test.items.front().length;
    }
    // Knapsack solutions may leave any item out: nothing is looked ahead.
    const Instance knapsack = make_instance(Objective::Knapsack, {{10, 2}}, {{5}, {4}});
    BranchingScheme knapsack_scheme(knapsack, 4);
    EXPECT_EQ(follow(knapsack_scheme, {new_bin(0, 0)})->unfillable_length, 0);
}

TEST(OneDimensionalBranchingScheme, TheBinBoundCountsTheUnfillableGap)
{
    // 7 + 7 + 2 + 2 + 2 = 20 fits two bins of 10 by length, but behind a 7 only one 2 fits.
    const Instance instance = make_instance(Objective::BinPacking, {{10, 4}}, {{7, 2}, {2, 3}});
    BranchingScheme scheme(instance, 0);
    const NodePtr three_bins =
        follow(scheme, {new_bin(0, 0), same_bin(1), new_bin(0, 1), same_bin(1), new_bin(1, 2)});
    ASSERT_TRUE(scheme.leaf(three_bins));
    const NodePtr seven = follow(scheme, {new_bin(0, 0)});
    EXPECT_EQ(seven->unfillable_length, 1);
    // Behind the first 7 one unit is lost: the items need 21 of length, more than two bins.
    EXPECT_TRUE(scheme.bound(seven, three_bins));
    EXPECT_TRUE(scheme.bound(scheme.root(), new_bin(0, 0), three_bins));

}

TEST(OneDimensionalBranchingScheme, GuidesCountTheUnfillableGapAndTieBreakOnTheItemsLeft)
{
    const Instance instance = make_instance(Objective::BinPacking, {{9, 3}}, {{6}, {5}, {3}, {2}});
    BranchingScheme scheme(instance, 0);
    const NodePtr root = scheme.root();
    const NodePtr five = scheme.child(root, new_bin(1, 0));
    const NodePtr six = scheme.child(root, new_bin(0, 0));
    EXPECT_EQ(five->unfillable_length, 1);  // 4 free, and 2 + 3 is 5: one more item, the 3
    EXPECT_EQ(six->unfillable_length, 0);   // the 3 fills the gap behind the 6
    EXPECT_TRUE(scheme(six, five));         // (6 + 0) / 6 before (5 + 1) / 5, ids aside
    EXPECT_FALSE(scheme(five, six));

    // Two nodes the guide cannot tell apart, of as much length: first the one whose lengths
    // spread less.
    const Instance spread = make_instance(Objective::BinPacking, {{30, 2}}, {{10}, {4}, {8}, {6}, {16}});
    BranchingScheme spread_scheme(spread, 2);
    const NodePtr ten_four = follow(spread_scheme, {new_bin(0, 0), same_bin(1)});
    const NodePtr eight_six = follow(spread_scheme, {new_bin(2, 0), same_bin(3)});
    ASSERT_EQ(ten_four->unfillable_length, 0);
    ASSERT_EQ(eight_six->unfillable_length, 0);
    EXPECT_TRUE(spread_scheme(eight_six, ten_four));
    EXPECT_FALSE(spread_scheme(ten_four, eight_six));
}

TEST(OneDimensionalBranchingScheme, DominanceComparesWhatTheLastBinStillTakes)
{
    // Same items in two bins each, the last item differs: the shorter packing dominates.
    const Instance instance = make_instance(Objective::BinPacking, {{10, 3}}, {{6}, {5}, {3}});
    BranchingScheme scheme(instance, 0, false);
    const NodePtr six_last = follow(scheme, {new_bin(1, 0), same_bin(2), new_bin(0, 1)});
    const NodePtr five_last = follow(scheme, {new_bin(0, 0), same_bin(2), new_bin(1, 1)});
    ASSERT_TRUE(scheme.node_hasher()(six_last, five_last));
    EXPECT_TRUE(scheme.dominates(five_last, six_last));
    EXPECT_FALSE(scheme.dominates(six_last, five_last));
    // In the canonical order a bin whose last item is shorter takes fewer items after it.
    BranchingScheme canonical(instance, 0);
    const NodePtr canonical_six_last = follow(canonical, {new_bin(1, 0), same_bin(2), new_bin(0, 1)});
    const NodePtr canonical_five_last = follow(canonical, {new_bin(0, 0), same_bin(2), new_bin(1, 1)});
    EXPECT_FALSE(canonical.dominates(canonical_five_last, canonical_six_last));

    // A heavier last bin takes less: no dominance.
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    const BinTypeId bin = builder.add_bin_type(10);
    builder.set_bin_type_copies(bin, 3);
    builder.set_bin_type_maximum_weight(bin, 10);
    for (const Length length : {6, 5, 3})
        builder.set_item_type_weight(builder.add_item_type(length), length == 5 ? 9 : 1);
    const Instance weighted = builder.build();
    BranchingScheme weighted_scheme(weighted, 0);
    const NodePtr light = follow(weighted_scheme, {new_bin(1, 0), same_bin(2), new_bin(0, 1)});
    const NodePtr heavy = follow(weighted_scheme, {new_bin(0, 0), same_bin(2), new_bin(1, 1)});
    EXPECT_FALSE(weighted_scheme.dominates(heavy, light));
    EXPECT_FALSE(weighted_scheme.dominates(light, heavy));
}

TEST(OneDimensionalBranchingScheme, ToSolutionRefusesAPackingThatBreaksARule)
{
    const Instance instance = make_instance(Objective::BinPacking, {{10, 1}}, {{6}, {6}});
    BranchingScheme scheme(instance, 0);
    // Not a move the insertions offer: the second item does not fit behind the first.
    const NodePtr overfull = follow(scheme, {new_bin(0, 0), same_bin(1)});
    EXPECT_EQ(refusal_text<std::logic_error>([&]() { scheme.to_solution(overfull); }),
              ": solution doesn't satisfy bin length capacity.");
    const NodePtr twice = follow(scheme, {new_bin(0, 0), same_bin(0)});
    EXPECT_EQ(refusal_text<std::logic_error>([&]() { scheme.to_solution(twice); }),
              ": solution doesn't satisfy item copies.");
}

// The scheme without its candidate order: the beam search then builds every child.
class EveryChildBuilt : public BranchingScheme {
public:
    using BranchingScheme::BranchingScheme;

private:
    bool dropped(const NodePtr&, const Insertion&, const NodePtr&, const NodePtr&) const;
};

TEST(OneDimensionalBranchingScheme, SkippingChildrenTheQueueTurnsAwayChangesNothing)
{
    static_assert(treesearch::HasCandidateOrder<BranchingScheme> && !treesearch::HasCandidateOrder<EveryChildBuilt>);
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(1000), 40);
    for (const Length length : {431, 287, 282, 455, 293, 252, 407, 301, 292, 384, 310, 306, 477, 261, 262, 442,
                                 250, 308, 390, 345, 265, 486, 258, 256, 421, 290, 289, 379, 311, 310})
        builder.add_item_type(length);
    const Instance instance = builder.build();
    for (const GuideId guide_id : {0, 2, 6}) {
        treesearch::IterativeBeamSearch2Parameters<BranchingScheme> skipping;
        skipping.verbosity_level = 0;
        skipping.limit_to_two_passes(32);
        BranchingScheme scheme(instance, guide_id);
        const auto skipped = treesearch::iterative_beam_search_2(scheme, skipping);

        treesearch::IterativeBeamSearch2Parameters<EveryChildBuilt> building;
        building.verbosity_level = 0;
        building.limit_to_two_passes(32);
        EveryChildBuilt every_child(instance, guide_id);
        const auto built = treesearch::iterative_beam_search_2(every_child, building);

        EXPECT_EQ(skipped.solution_pool.best()->number_of_bins, built.solution_pool.best()->number_of_bins);
        EXPECT_EQ(skipped.solution_pool.best()->item_number_of_copies, built.solution_pool.best()->item_number_of_copies);
        EXPECT_EQ(skipped.number_of_nodes_generated, built.number_of_nodes_generated) << guide_id;
        EXPECT_EQ(skipped.number_of_nodes_added, built.number_of_nodes_added) << guide_id;
        EXPECT_LT(scheme.root()->id, every_child.root()->id) << "fewer children built";
    }
}

}  // namespace
}  // namespace packing::onedimensional
