#include "branching_scheme_support.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::candidates_of;
using testing::has_candidate;
using testing::Insertion;
using testing::NodePtr;
using testing::place;
using testing::read_instance;
using testing::scheme_parameters;

TEST(BranchingSchemeInsertions, ANodeWhoseLastBinTakesAnItemOpensNoBin)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}],
        "item_types": [{"x": 10, "y": 10}, {"x": 4, "y": 4, "oriented": true, "copies": 2}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr root = scheme.root();
    // The root opens the first bin with every item type, as given and, when it may, turned.
    EXPECT_EQ(scheme.insertions(root), (std::vector<Insertion>{{0, false, 1, 0, 0, 0}, {0, true, 1, 0, 0, 0},
                                                               {1, false, 1, 0, 0, 0}}));

    const NodePtr small = place(scheme, root, {1, false, 1, 0, 0, 0});
    ASSERT_FALSE(scheme.insertions(small).empty());
    for (const Insertion& insertion : scheme.insertions(small))
        EXPECT_EQ(insertion.new_bin, 0);
    // Nothing fits beside the large item: only then does a new bin open.
    const NodePtr large = place(scheme, root, {0, false, 1, 0, 0, 0});
    EXPECT_EQ(scheme.insertions(large), (std::vector<Insertion>{{1, false, 1, 0, 0, 1}}));
}

TEST(BranchingSchemeInsertions, BinPositionsWhoseTypeTakesNoRemainingItemAreSkipped)
{
    // Item 1 is item 0 without its eligibility and waits for it; item 0 fits bin type 1 only.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "eligibility_ids": [1]}, {"x": 10, "y": 10, "eligibility_ids": [2]},
                      {"x": 10, "y": 10, "copies": 2}],
        "item_types": [{"x": 10, "y": 10, "eligibility_id": 2}, {"x": 10, "y": 10, "copies": 3}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr root = scheme.root();
    ASSERT_FALSE(scheme.insertions(root).empty());
    for (const Insertion& insertion : scheme.insertions(root)) {
        EXPECT_EQ(insertion.item_type_id, 0);
        EXPECT_EQ(insertion.bin_position, 1);
    }
    const NodePtr first = place(scheme, root, {0, false, 1, 0, 0, 1});
    EXPECT_EQ(first->number_of_bins, 2);
    const NodePtr second = place(scheme, first, {1, false, 1, 0, 0, 2});
    const NodePtr third = place(scheme, second, {1, false, 1, 0, 0, 3});
    EXPECT_EQ(third->number_of_bins, 4);
    // One copy left, no bin position left and nothing fitting: a dead end.
    EXPECT_FALSE(scheme.leaf(third));
    EXPECT_TRUE(scheme.children(third).empty());
}

TEST(BranchingSchemeInsertions, ADominatedItemTypeWaitsUntilItsDominatorRunsOut)
{
    // Types 0 and 1 are the same item: the higher id waits. Type 3 (may turn) is type 2 turned,
    // and type 2 may not turn: type 3 turned waits for type 2, type 3 as given does not.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 4}],
        "item_types": [{"x": 3, "y": 3}, {"x": 3, "y": 3},
                       {"x": 2, "y": 5, "oriented": true}, {"x": 5, "y": 2}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr root = scheme.root();
    EXPECT_EQ(candidates_of(scheme, root, 1).size(), 0U);
    EXPECT_EQ(candidates_of(scheme, root, 0).size(), 2U);  // as given and turned
    EXPECT_EQ(candidates_of(scheme, root, 2), (std::vector<Insertion>{{2, false, 1, 0, 0, 0}}));
    EXPECT_EQ(candidates_of(scheme, root, 3), (std::vector<Insertion>{{3, false, 1, 0, 0, 0}}));

    const NodePtr after_0 = place(scheme, root, {0, false, 1, 0, 0, 0});
    EXPECT_FALSE(candidates_of(scheme, after_0, 1).empty());
    const NodePtr after_2 = place(scheme, root, {2, false, 1, 0, 0, 0});
    EXPECT_FALSE(candidates_of(scheme, after_2, 3).empty());
    bool turned = false;
    for (const Insertion& insertion : candidates_of(scheme, after_2, 3))
        turned = turned || insertion.rotate;
    EXPECT_TRUE(turned);
}

TEST(BranchingSchemeInsertions, OrientedItemsNeverTurn)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 2, "y": 7, "oriented": true, "copies": 5}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    NodePtr node = scheme.root();
    for (int step = 0; step < 4; ++step) {
        const std::vector<Insertion>& candidates = scheme.insertions(node);
        ASSERT_FALSE(candidates.empty());
        for (const Insertion& insertion : candidates)
            EXPECT_FALSE(insertion.rotate);
        node = place(scheme, node, candidates.front());
    }
}

TEST(BranchingSchemeInsertions, AnItemRestsOnTheItemOfTheBandBelow)
{
    // A (2 x 2) at the origin, C (3 x 2) beside it: the lowest band now ends at C, which starts
    // at x 2. An item on the band above starting at x 0 must reach past x 2.
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 2, "y": 2, "oriented": true}, {"x": 3, "y": 2, "oriented": true},
                       {"x": 2, "y": 1, "oriented": true}, {"x": 3, "y": 1, "oriented": true}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr a = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
    const NodePtr c = place(scheme, a, {1, false, 0, 2, 0, -1});
    EXPECT_FALSE(has_candidate(scheme, c, {2, false, 0, 0, 2, -1}));
    EXPECT_TRUE(has_candidate(scheme, c, {3, false, 0, 0, 2, -1}));
}

TEST(BranchingSchemeInsertions, TheStaircaseRuleKeepsItemsFromGoingUnderAnOverhang)
{
    const std::string document = R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 2, "y": 4, "oriented": true}, {"x": 6, "y": 3, "oriented": true},
                       {"x": 2, "y": 2, "oriented": true}]})";
    const Instance instance = read_instance(document);
    for (const bool staircase : {false, true}) {
        BranchingScheme::Parameters parameters = scheme_parameters();
        parameters.staircase = staircase;
        BranchingScheme scheme(instance, parameters);
        const NodePtr a = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
        const NodePtr b = place(scheme, a, {1, false, 0, 0, 4, -1});
        // Beside A, under B's overhang (B lies strictly above, from y 4, and reaches x 6).
        EXPECT_EQ(has_candidate(scheme, b, {2, false, 0, 2, 0, -1}), !staircase) << staircase;
    }
}

TEST(BranchingSchemeInsertions, ItemsArePushedRightOfDefectsOrStandOnThem)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10, "defects": [{"x": 2, "y": 0, "width": 2, "height": 5},
                                                      {"x": 6, "y": 0, "width": 1, "height": 1}]}],
        "item_types": [{"x": 2, "y": 3, "oriented": true}, {"x": 7, "y": 3, "oriented": true},
                       {"x": 3, "y": 3, "oriented": true}, {"x": 1, "y": 3, "oriented": true}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr root = scheme.root();
    // Pushed right of the first defect, then of the second, which it meets only there.
    EXPECT_TRUE(has_candidate(scheme, root, {2, false, 1, 7, 0, 0}));
    EXPECT_TRUE(has_candidate(scheme, root, {0, false, 1, 0, 0, 0}));
    // Pushed out of the bin at the bottom, and on the second defect; it fits on the first.
    EXPECT_EQ(candidates_of(scheme, root, 1), (std::vector<Insertion>{{1, false, 1, 0, 5, 0}}));
    // On top of the first defect: it must overlap the defect along x.
    EXPECT_TRUE(has_candidate(scheme, root, {2, false, 1, 0, 5, 0}));
    EXPECT_FALSE(has_candidate(scheme, root, {3, false, 1, 0, 5, 0}));
}

TEST(BranchingSchemeInsertions, KnapsackOpensItsSmallestBinsFirst)
{
    const Instance knapsack = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}, {"x": 5, "y": 5, "copies": 2}, {"x": 7, "y": 7}],
        "item_types": [{"x": 1, "y": 1}]})");
    EXPECT_EQ(BranchingScheme(knapsack, scheme_parameters()).bin_type_ids(), (std::vector<BinTypeId>{1, 1, 2, 0}));
    const Instance bin_packing = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}, {"x": 5, "y": 5, "copies": 2}, {"x": 7, "y": 7}],
        "item_types": [{"x": 1, "y": 1}]})");
    EXPECT_EQ(BranchingScheme(bin_packing, scheme_parameters()).bin_type_ids(), (std::vector<BinTypeId>{0, 1, 1, 2}));
}

TEST(BranchingSchemeInsertions, WeightsAndHardResourcesLimitABin)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10, "maximum_weight": 10,
                       "resources": [{"capacity": 5, "consumptions": [{"item_type_id": 1, "consumption": 3}]}]}],
        "item_types": [{"x": 1, "y": 2, "weight": 6, "copies": 2, "oriented": true},
                       {"x": 1, "y": 1, "copies": 2, "oriented": true, "profit": 3}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr heavy = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
    EXPECT_TRUE(candidates_of(scheme, heavy, 0).empty());
    EXPECT_FALSE(candidates_of(scheme, heavy, 1).empty());
    const NodePtr consuming = place(scheme, scheme.root(), {1, false, 1, 0, 0, 0});
    EXPECT_EQ(consuming->bin_resource_usage, (BranchingScheme::NodeVector<double>{3.0}));
    EXPECT_TRUE(candidates_of(scheme, consuming, 1).empty());
    EXPECT_FALSE(candidates_of(scheme, consuming, 0).empty());
}

TEST(BranchingSchemeInsertions, UnloadingOrdersKeepGroupsInTheirPlaces)
{
    // Group 0 leaves the bin first (it lies nearest to the door at the end of x).
    const Instance only_x = read_instance(R"({"objective": "knapsack", "unloading_constraint": "only-x-movements",
        "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 2, "y": 10, "oriented": true, "group_id": 0},
                       {"x": 2, "y": 5, "oriented": true, "group_id": 1},
                       {"x": 2, "y": 5, "oriented": true, "group_id": 0}]})");
    BranchingScheme scheme(only_x, scheme_parameters());
    const NodePtr first = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
    EXPECT_TRUE(candidates_of(scheme, first, 1).empty());
    EXPECT_FALSE(candidates_of(scheme, first, 2).empty());

    const Instance increasing = read_instance(R"({"objective": "knapsack", "unloading_constraint": "increasing-x",
        "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 2, "y": 5, "oriented": true, "group_id": 1},
                       {"x": 2, "y": 5, "oriented": true, "group_id": 0},
                       {"x": 3, "y": 5, "oriented": true, "group_id": 2}]})");
    BranchingScheme increasing_scheme(increasing, scheme_parameters());
    const NodePtr middle = place(increasing_scheme, increasing_scheme.root(), {0, false, 1, 0, 0, 0});
    const NodePtr right = place(increasing_scheme, middle, {1, false, 0, 2, 0, -1});
    EXPECT_EQ(right->groups[0].x_min, 2);
    EXPECT_EQ(right->groups[1].x_max, 0);
    // Higher groups lie further left: group 2 may not start right of group 0's item.
    EXPECT_FALSE(has_candidate(increasing_scheme, right, {2, false, 0, 4, 0, -1}));
    EXPECT_TRUE(has_candidate(increasing_scheme, right, {2, false, 0, 0, 5, -1}));
}

TEST(BranchingSchemeInsertions, FixedItemsMakeTheRootAndKeepNewItemsToTheirRight)
{
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 3, "y": 4, "oriented": true}, {"x": 2, "y": 2, "oriented": true, "copies": 3}]})");
    SolutionBuilder builder(instance);
    builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
    const Solution fixed = builder.build();
    BranchingScheme::Parameters parameters = scheme_parameters();
    parameters.fixed_items = &fixed;
    BranchingScheme scheme(instance, parameters);
    const NodePtr root = scheme.root();
    EXPECT_EQ(root->number_of_items, 1);
    EXPECT_EQ(root->item_number_of_copies[0], 1);
    for (const Insertion& insertion : scheme.insertions(root))
        EXPECT_GE(insertion.x, 3);
    // Beside the fixed item, and at the fixed position on its top right corner.
    EXPECT_TRUE(has_candidate(scheme, root, {1, false, 0, 3, 0, -1}));
    EXPECT_TRUE(has_candidate(scheme, root, {1, false, 0, 3, 4, -1}));
    const NodePtr child = place(scheme, root, {1, false, 0, 3, 0, -1});
    const Solution solution = scheme.to_solution(child);
    EXPECT_EQ(solution.number_of_items(), 2);
    EXPECT_NE(scheme.root()->id, root->id);

    // Fixed items in more bins than the instance has are refused.
    SolutionBuilder twice(instance);
    twice.add_item(twice.add_bin(0, 2), 1, {0, 0}, false);
    const Solution too_many = twice.build();
    parameters.fixed_items = &too_many;
    EXPECT_EQ(testing::refusal_text([&] { BranchingScheme(instance, parameters); }),
              ": the fixed items use 2 bins; the instance has 1.");
}

TEST(BranchingSchemeInsertions, DirectionYFillsTheTransposedBin)
{
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 4}],
        "item_types": [{"x": 3, "y": 2, "oriented": true, "copies": 2}]})");
    BranchingScheme scheme(instance, scheme_parameters(Direction::Y));
    const NodePtr first = place(scheme, scheme.root(), {0, false, 2, 0, 0, 0});
    EXPECT_EQ(first->last_bin_direction, Direction::Y);
    // In the frame the bin is 4 wide and 10 high; the item is 2 wide and 3 high.
    EXPECT_EQ(testing::skyline(first), (std::vector<testing::Band>{{0, 3, 2}, {3, 10, 0}}));
    EXPECT_TRUE(has_candidate(scheme, first, {0, false, 0, 2, 0, -1}));
    EXPECT_TRUE(has_candidate(scheme, first, {0, false, 0, 0, 3, -1}));
}

TEST(BranchingSchemeInsertions, TheGuideMustBeOneOfTen)
{
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 4}],
        "item_types": [{"x": 3, "y": 2}]})");
    for (const GuideId guide : {GuideId{-1}, GuideId{10}})
        EXPECT_EQ(testing::refusal_text([&] { BranchingScheme(instance, scheme_parameters(Direction::X, guide)); }),
                  ": invalid 'guide_id'; guide_id: " + std::to_string(guide) + ".");
    BranchingScheme::Parameters parameters = scheme_parameters();
    parameters.item_type_dominance_criterion = 3;
    // Two item types of the same shape need the criterion.
    const Instance twins = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 4}],
        "item_types": [{"x": 3, "y": 2}, {"x": 3, "y": 2}]})");
    EXPECT_EQ(testing::refusal_text([&] { BranchingScheme(twins, parameters); }), "");
}

}  // namespace
}  // namespace packing::rectangle
