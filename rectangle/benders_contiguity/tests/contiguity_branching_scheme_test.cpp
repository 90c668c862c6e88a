/*
 * Steps through the contiguity branching scheme by hand, without a beam search: nodes are expanded
 * from the root and their flags and ordering are checked. The instances are small enough that the
 * children of each node can be worked out on paper. Together the tests cover pruning by a feasible
 * leaf, when a copy may be skipped, how a missed minimum ranks, and which placements the height
 * and cut limits remove.
 */
#include "rectangle/benders_contiguity/contiguity_branching_scheme.hpp"

#include "rectangle/instance/instance_builder.hpp"

#include <gtest/gtest.h>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

struct Item {
    Length x;
    Length y;
    ItemCount copies;
    // A negative value leaves the minimum as the builder sets it.
    ItemCount copies_min = -1;
};

Instance make(Objective objective, Length width, Length height, const std::vector<Item>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.add_bin_type(width, height);
    for (const Item& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, true);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, static_cast<double>(item.x * item.y));
        if (item.copies_min >= 0)
            builder.set_item_type_copies_min(id, item.copies_min);
    }
    return builder.build();
}

// Follows the first child down to a leaf.
BranchingScheme::NodePtr first_leaf(BranchingScheme& scheme)
{
    BranchingScheme::NodePtr node = scheme.root();
    while (!scheme.leaf(node)) {
        const auto children = scheme.children(node);
        // There is no backtracking: a dead end on the first-child path gives null even if another
        // branch leads to a leaf.
        if (children.empty())
            return nullptr;
        node = children.front();
    }
    return node;
}

TEST(ContiguityBranchingScheme, FeasibleLeafBoundsEveryOtherNode)
{
    // Two 2 by 2 items fill the 4 by 2 bin side by side, so the first-child path is expected to
    // place both.
    const Instance instance = make(Objective::Feasibility, 4, 2, {{2, 2, 2}});
    const std::vector<NoGoodCut> cuts;
    BranchingScheme scheme(instance, cuts);
    const auto root = scheme.root();
    const auto leaf = first_leaf(scheme);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->feasible);
    EXPECT_TRUE(scheme.better(leaf, root));
    // Under Feasibility nothing can improve on a complete placement, so the root is pruned against
    // the leaf, but never the leaf against the root.
    EXPECT_TRUE(scheme.bound(root, leaf));
    EXPECT_FALSE(scheme.bound(leaf, root));
}

TEST(ContiguityBranchingScheme, OnlyKnapsackMayLeaveACopyOut)
{
    // Two full-height copies of half the bin, and a third that no longer fits anywhere.
    for (const Objective objective : {Objective::Feasibility, Objective::Knapsack}) {
        const Instance instance = make(objective, 4, 2, {{2, 2, 3}});
        const std::vector<NoGoodCut> cuts;
        BranchingScheme scheme(instance, cuts);
        auto node = scheme.root();
        for (int depth = 0; depth < 2; ++depth) {
            const auto children = scheme.children(node);
            ASSERT_FALSE(children.empty());
            node = children.front();
        }
        // Both placed copies use up the width of 4. Feasibility has no option to skip, so the node
        // is a dead end; Knapsack offers the skip as its single child.
        const auto last = scheme.children(node);
        if (objective == Objective::Feasibility) {
            EXPECT_TRUE(last.empty());
        } else {
            ASSERT_EQ(last.size(), 1U);
            EXPECT_FALSE(last[0]->placed);
        }
    }
}

TEST(ContiguityBranchingScheme, MissedMinimumNeverBeatsAFeasibleLeaf)
{
    const Instance instance = make(Objective::Knapsack, 4, 2, {{2, 2, 1, 1}, {1, 1, 1}});
    const std::vector<NoGoodCut> cuts;
    BranchingScheme scheme(instance, cuts);
    const auto root = scheme.root();
    BranchingScheme::NodePtr skipped_required;
    BranchingScheme::NodePtr placed_required;
    // Two levels decide the two copies, the required 2 by 2 item first. Several starts can match,
    // and the last one found is kept, since any of them serves. The leaf without the required item
    // is worth 1, the other 4.
    for (const auto& child : scheme.children(root)) {
        for (const auto& leaf : scheme.children(child)) {
            if (!child->placed && leaf->placed)
                skipped_required = leaf;
            if (child->placed && !leaf->placed)
                placed_required = leaf;
        }
    }
    ASSERT_NE(skipped_required, nullptr);
    ASSERT_NE(placed_required, nullptr);
    EXPECT_FALSE(skipped_required->feasible);
    EXPECT_TRUE(placed_required->feasible);
    EXPECT_TRUE(scheme.better(placed_required, skipped_required));
    EXPECT_FALSE(scheme.better(skipped_required, placed_required));
}

TEST(ContiguityBranchingScheme, OptionsKeepUnitsAndCutsWithinLimits)
{
    // Heights 2 and 3 in a bin of height 4: once the first is placed the second, overlapping
    // every candidate, would pass the height by one.
    const Instance instance = make(Objective::Feasibility, 3, 4, {{3, 2, 1}, {3, 3, 1}});
    const std::vector<NoGoodCut> no_cuts;
    BranchingScheme scheme(instance, no_cuts);
    // The root must have children, so that the empty list one level down can be put down to the
    // height limit: 2 + 3 = 5 against 4.
    const auto first = scheme.children(scheme.root());
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(scheme.children(first.front()).empty());

    // A cut of right-hand side 0 over the first copy's candidates forbids them all.
    const Instance small = make(Objective::Feasibility, 3, 4, {{3, 2, 1}});
    BranchingScheme plain(small, no_cuts);
    // The right-hand side keeps its default, which this check needs to be 0.
    NoGoodCut cut;
    // The ids are valid for the second scheme as well, because both are built from the same
    // instance.
    for (std::size_t id = 0; id < plain.units().candidates.size(); ++id)
        cut.candidate_ids.push_back(static_cast<CandidateId>(id));
    const std::vector<NoGoodCut> cuts = {cut};
    BranchingScheme with_cut(small, cuts);
    EXPECT_TRUE(with_cut.children(with_cut.root()).empty());
}

}  // namespace
}  // namespace packing::rectangle::onedimensional_contiguity
