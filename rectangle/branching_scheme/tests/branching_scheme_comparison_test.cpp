/*
 * Checks how the scheme compares search nodes: which is better, which can be pruned against a best
 * node, which comes first in a queue, which dominates, and which share a key. Most tests fill in
 * by hand just the fields that matter to the comparison, so a node here need not be a packing that
 * the search could reach. The last test instead walks real nodes made by insertions and child, and
 * holds the bound on unbuilt candidates to the bound on the children built from them.
 */
#include "branching_scheme_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::Insertion;
using testing::NodePtr;
using testing::read_instance;
using testing::scheme_parameters;
using Node = BranchingScheme::Node;
using UncoveredItem = BranchingScheme::UncoveredItem;

// Every test instance has 10 items of total area 150 in bins of 10 x 10.
Instance instance_with(const std::string& objective, int bins = 4)
{
    return read_instance(R"({"objective": ")" + objective + R"(", "bin_types": [{"x": 10, "y": 10, "copies": )"
                         + std::to_string(bins) + R"(}], "item_types": [{"x": 3, "y": 5, "copies": 10}]})");
}

// Copies the fields, so a test may go on changing its local Node without touching the nodes
// already made from it.
NodePtr node(const Node& fields)
{
    return std::make_shared<const Node>(fields);
}

// Ten items are all that the instance has, which is what makes the node complete; the other fields
// keep their defaults.
Node complete(BinPos bins)
{
    Node fields;
    fields.number_of_items = 10;
    fields.number_of_bins = bins;
    return fields;
}

// Three of the ten items are placed, so the node is incomplete. The id matters only where a test
// looks at the queue order.
Node partial(Area waste, std::int64_t id = 0)
{
    Node fields;
    fields.number_of_items = 3;
    fields.number_of_bins = 1;
    fields.waste = waste;
    fields.id = id;
    return fields;
}

TEST(BranchingSchemeComparison, ObjectivesWithoutRulesAreRefused)
{
    for (const std::string objective : {"open-dimension-z", "open-dimension-xy", "bin-packing-cutting-cost"}) {
        const Instance instance = instance_with(objective, 1);
        const BranchingScheme scheme(instance, scheme_parameters());
        const NodePtr a = node(complete(1));
        std::ostringstream name;
        // The name is streamed from the parsed instance, so the expected text follows the way the
        // objective prints itself.
        name << instance.objective();
        const std::string expected = ": does not support objective '" + name.str() + "'.";
        EXPECT_EQ(testing::refusal_text<std::logic_error>([&] { scheme.better(a, a); }), expected);
        EXPECT_EQ(testing::refusal_text<std::logic_error>([&] { scheme.bound(a, a); }), expected);
        // The message must also name the function that refused, not just the objective.
        EXPECT_NE(testing::message_of<std::logic_error>([&] { scheme.bound(a, a); }).find("::bound("),
                  std::string::npos);
    }
}

TEST(BranchingSchemeComparison, BetterFollowsTheObjective)
{
    const Instance bin_packing = instance_with("bin-packing");
    const BranchingScheme bins(bin_packing, scheme_parameters());
    EXPECT_TRUE(bins.better(node(complete(2)), node(complete(3))));
    EXPECT_FALSE(bins.better(node(complete(3)), node(complete(3))));
    // Completeness comes before the bin count: four bins with every item beat one bin with three
    // items.
    EXPECT_TRUE(bins.better(node(complete(4)), node(partial(0))));
    EXPECT_FALSE(bins.better(node(partial(0)), node(complete(4))));

    const Instance leftovers = instance_with("bin-packing-with-leftovers");
    const BranchingScheme leftover_scheme(leftovers, scheme_parameters());
    Node more_left = complete(2);
    more_left.leftover_value = 30;
    // The leftover value decides only between equal bin counts; the next check shows that it
    // cannot make up for an extra bin.
    EXPECT_TRUE(leftover_scheme.better(node(more_left), node(complete(2))));
    EXPECT_FALSE(leftover_scheme.better(node(more_left), node(complete(1))));

    const Instance knapsack = instance_with("knapsack");
    const BranchingScheme profit(knapsack, scheme_parameters());
    Node richer = partial(0);
    richer.profit = 5;
    // For knapsack the profit decides, even when the richer node is incomplete and the other one
    // places every item.
    EXPECT_TRUE(profit.better(node(richer), node(complete(1))));
}

TEST(BranchingSchemeComparison, BinPackingPrunesNodesThatNeedAsManyBinsAsTheBest)
{
    const Instance instance = instance_with("bin-packing");
    const BranchingScheme scheme(instance, scheme_parameters());
    struct Case {
        Area waste;
        BinPos best_bins;
        bool pruned;
    };
    // The items need 150 of area: with the waste, the bins taken in order until it is covered.
    const std::vector<Case> cases = {
        {0, 2, true},   {0, 3, false},  {50, 3, false}, {51, 3, true},
        {150, 4, false}, {151, 4, true}, {251, 5, true},  // more than every bin holds
    };
    // Waste 50 makes 200, which two bins of 100 cover, so a best of 3 can still be beaten. Waste
    // 51 makes 201 and needs a third bin, which only equals the best, so the node is pruned. Waste
    // 251 makes 401, beyond the 400 of all four bins, and is pruned even against a best of 5.
    for (const Case& test : cases)
        EXPECT_EQ(scheme.bound(node(partial(test.waste)), node(complete(test.best_bins))), test.pruned)
            << test.waste << " " << test.best_bins;
    // Nothing is pruned against an incomplete node.
    EXPECT_FALSE(scheme.bound(node(partial(1000)), node(partial(0))));
}

TEST(BranchingSchemeComparison, KnapsackPrunesEverythingOnceTheBestPlacesEveryItem)
{
    for (const std::string objective : {"knapsack", "feasibility"}) {
        const Instance instance = instance_with(objective);
        const BranchingScheme scheme(instance, scheme_parameters());
        EXPECT_TRUE(scheme.bound(node(partial(0)), node(complete(4)))) << objective;
        // The best node is the second argument. An incomplete one prunes nothing, not even a node
        // that is itself complete.
        EXPECT_FALSE(scheme.bound(node(complete(1)), node(partial(0)))) << objective;
    }
}

TEST(BranchingSchemeComparison, OpenDimensionBoundsByLengthAndArea)
{
    const Instance instance = read_instance(R"({"objective": "open-dimension-x",
        "bin_types": [{"x": 100, "y": 9}], "item_types": [{"x": 3, "y": 5, "copies": 10}]})");
    const BranchingScheme scheme(instance, scheme_parameters());
    Node best = complete(1);
    best.xe_max = 17;
    // The length that the items and the waste need: (150 + waste - 1) / (9 + 1).
    Node short_node = partial(0);
    short_node.xe_max = 6;
    // Without waste the needed length is 149 / 10 = 14 in whole numbers, and xe_max is 6, so both
    // stay below the best length of 17.
    EXPECT_FALSE(scheme.bound(node(short_node), node(best)));
    // This is the smallest waste that prunes: 170 / 10 = 17 reaches the best length, while waste
    // 20 would give 169 / 10 = 16.
    short_node.waste = 21;
    EXPECT_TRUE(scheme.bound(node(short_node), node(best)));
    Node long_node = partial(0);
    // Here the area still gives only 14, so it is the length already reached that prunes;
    // equalling the best is enough.
    long_node.xe_max = 17;
    EXPECT_TRUE(scheme.bound(node(long_node), node(best)));
}

TEST(BranchingSchemeComparison, GuidesOrderTheQueuesAndIdsBreakTies)
{
    const Instance instance = instance_with("bin-packing");
    // Node a has the smaller id and would win any tie, so the cases that expect b first can pass
    // only through the guide value.
    Node a = partial(10, 1);
    a.guide_area = 60;
    a.guide_item_area = 30;
    a.item_area = 30;
    a.number_of_items = 2;
    a.guide_shape_factor = 4;
    a.guide_profit = 30;
    a.group_score = 2;
    Node b = partial(5, 2);
    b.guide_area = 40;
    b.guide_item_area = 30;
    b.item_area = 30;
    b.number_of_items = 2;
    b.guide_shape_factor = 1;
    b.guide_profit = 30;
    b.group_score = 3;
    struct Case {
        GuideId guide;
        bool a_first;
    };
    // 0: 60/30 against 40/30; 1: (2 / 4) × 2 against (4/3 / 1) × 2; 6: waste 10 against 5;
    // 7: ids only.
    for (const Case test : std::vector<Case>{{0, false}, {1, true}, {4, false}, {6, false}, {7, true}}) {
        const BranchingScheme scheme(instance, scheme_parameters(Direction::X, test.guide));
        EXPECT_EQ(scheme(node(a), node(b)), test.a_first) << test.guide;
        // Swapping the arguments must flip the answer, so exactly one of the two nodes comes
        // first.
        EXPECT_EQ(scheme(node(b), node(a)), !test.a_first) << test.guide;
    }
    // Equal guide values: the smaller id first.
    Node a_twin = b;
    // The twin differs from b in its id alone, which leaves every guide value equal.
    a_twin.id = 1;
    for (const GuideId guide : {GuideId{0}, GuideId{6}}) {
        const BranchingScheme scheme(instance, scheme_parameters(Direction::X, guide));
        EXPECT_TRUE(scheme(node(a_twin), node(b)));
        EXPECT_FALSE(scheme(node(b), node(a_twin)));
        // A node never comes before itself, as the standard ordered containers and sorts require
        // of a comparison.
        EXPECT_FALSE(scheme(node(b), node(b)));
    }
    // Group guiding puts the larger group score first, whatever the guide.
    BranchingScheme::Parameters grouped = scheme_parameters(Direction::X, 0);
    grouped.group_guiding = 1;
    const BranchingScheme scheme(instance, grouped);
    // Guide 0 alone would now put a first, with 60/30 = 2 against 90/30 = 3; b wins by its group
    // score of 3 against 2.
    b.guide_area = 90;
    EXPECT_TRUE(scheme(node(b), node(a)));
}

TEST(BranchingSchemeComparison, LoadGuidesPreferNodesAtTheTargetLoad)
{
    // 150 of items in bins of 100: the fewest bins (2) are loaded to 0.75.
    const Instance instance = instance_with("bin-packing");
    // Item areas of 80 and 70 against an area of 100 give loads of 0.80 and 0.70, one on each side
    // of the 0.75 target. In the checks that expect true, the winner has the larger id, so the
    // tie-break cannot be what makes them pass.
    const auto loaded = [](Area item_area, double middle_axle_weight, double weight, std::int64_t id) {
        Node fields = partial(0, id);
        fields.item_area = item_area;
        fields.guide_area = 100;
        fields.groups.resize(1);
        fields.groups[0].middle_axle_weight = middle_axle_weight;
        fields.groups[0].weight = weight;
        return node(fields);
    };
    const BranchingScheme guide_8(instance, scheme_parameters(Direction::X, 8));
    const BranchingScheme guide_9(instance, scheme_parameters(Direction::X, 9));
    // At or above the target before below it; below it, the higher load first.
    EXPECT_TRUE(guide_8(loaded(80, 9, 0, 2), loaded(70, 1, 0, 1)));
    // The middle-axle weight of 9 against 1 does not count against the first node, because below
    // the target the load decides.
    EXPECT_TRUE(guide_8(loaded(70, 9, 0, 2), loaded(60, 1, 0, 1)));
    EXPECT_FALSE(guide_8(loaded(60, 1, 0, 1), loaded(70, 9, 0, 2)));
    // Both at or above: guide 8 by the smaller middle-axle weight, guide 9 by the larger weight.
    EXPECT_TRUE(guide_8(loaded(90, 1, 0, 2), loaded(80, 2, 0, 1)));
    // The less loaded node wins, since once both are past the target the distance from it no
    // longer matters.
    EXPECT_TRUE(guide_9(loaded(80, 0, 5, 2), loaded(90, 0, 4, 1)));
}

TEST(BranchingSchemeComparison, ANodeDominatesWhenItsSkylineNowhereReachesFurther)
{
    const Instance instance = instance_with("bin-packing");
    const BranchingScheme scheme(instance, scheme_parameters());
    // The bands are copied element by element because the node's vector type need not be the plain
    // std::vector used here.
    const auto with_skyline = [](BinPos bins, std::vector<UncoveredItem> bands) {
        Node fields = partial(0);
        fields.number_of_bins = bins;
        fields.uncovered_items.assign(bands.begin(), bands.end());
        return node(fields);
    };
    // Bands as {item, xs, xe, xe_dominance, ys, ye}.
    const NodePtr low = with_skyline(1, {{0, 0, 4, 4, 0, 5}, {0, 0, 2, 2, 5, 10}});
    // Against low, this skyline is shorter between 3 and 5 (3 against 4) but longer from 5 to 10
    // (3 against 2), hence no dominance either way below.
    const NodePtr high = with_skyline(1, {{0, 0, 4, 4, 0, 3}, {0, 0, 3, 3, 3, 10}});
    const NodePtr flat = with_skyline(1, {{0, 0, 4, 4, 0, 10}});
    EXPECT_TRUE(scheme.dominates(low, flat));
    EXPECT_FALSE(scheme.dominates(flat, low));
    EXPECT_TRUE(scheme.dominates(high, flat));
    // Each reaches further somewhere: neither dominates.
    EXPECT_FALSE(scheme.dominates(low, high));
    EXPECT_FALSE(scheme.dominates(high, low));
    // Equal reach is enough, so a node dominates itself and any node with the same skyline.
    EXPECT_TRUE(scheme.dominates(low, low));
    // Fewer bins always dominate; more bins never do.
    EXPECT_TRUE(scheme.dominates(with_skyline(1, {{0, 0, 9, 9, 0, 10}}), with_skyline(2, {{0, 0, 1, 1, 0, 10}})));
    EXPECT_FALSE(scheme.dominates(with_skyline(2, {{0, 0, 1, 1, 0, 10}}), with_skyline(1, {{0, 0, 9, 9, 0, 10}})));
    // A raised dominance reach of the other node counts.
    EXPECT_TRUE(scheme.dominates(with_skyline(1, {{0, 0, 4, 4, 0, 10}}),
                                 with_skyline(1, {{0, 0, 4, 4, 0, 8}, {-1, 0, 0, 4, 8, 10}})));
    // Node 1's top band counts with its own x-end until node 1 steps below it, however far
    // the other node steps meanwhile.
    EXPECT_TRUE(scheme.dominates(with_skyline(1, {{0, 0, 4, 4, 0, 5}, {-1, 0, 0, 6, 5, 10}}),
                                 with_skyline(1, {{0, 0, 4, 4, 0, 5}, {0, 0, 5, 5, 5, 8}, {0, 0, 1, 1, 8, 10}})));
}

TEST(BranchingSchemeComparison, NodesWithTheSamePackedCopiesHaveTheSameKey)
{
    const Instance instance = instance_with("bin-packing");
    const BranchingScheme scheme(instance, scheme_parameters());
    // The skyline's x-end is varied as well, to show that it has no part in the key.
    const auto with_copies = [](std::vector<ItemCount> copies, Length xe) {
        Node fields = partial(0);
        fields.item_number_of_copies.assign(copies.begin(), copies.end());
        fields.uncovered_items.push_back({0, 0, xe, xe, 0, 10});
        return node(fields);
    };
    const BranchingScheme::NodeHasher hasher = scheme.node_hasher();
    const NodePtr a = with_copies({1, 2, 0}, 5);
    const NodePtr b = with_copies({1, 2, 0}, 7);
    const NodePtr c = with_copies({1, 2, 1}, 5);
    // With two arguments the hasher tests equality, with one it gives the hash. Nodes that are
    // equal must hash alike, or a hash table would miss them.
    EXPECT_TRUE(hasher(a, b));
    EXPECT_EQ(hasher(a), hasher(b));
    EXPECT_FALSE(hasher(a, c));
    // Unequal keys may collide in general; this asks only that one more copy of the third type
    // changes the hash here.
    EXPECT_NE(hasher(a), hasher(c));
}


// The search skips the candidates that the candidate bound prunes without building them: each
// such child must be pruned by `bound` and no better than the best node. Checked on every
// candidate along random descents, against complete nodes of one, two and three bins.
TEST(BranchingSchemeComparison, ACandidatePrunedUnbuiltWouldHaveBeenPruned)
{
    const std::vector<std::string> instances = {
        R"({"objective": "bin-packing", "bin_types": [{"x": 20, "y": 12, "copies": 5}],
            "item_types": [{"x": 7, "y": 5, "copies": 3}, {"x": 12, "y": 4, "copies": 2}, {"x": 3, "y": 9, "copies": 3},
                           {"x": 6, "y": 6, "copies": 2}, {"x": 2, "y": 11}]})",
        R"({"objective": "open-dimension-x", "bin_types": [{"x": 100, "y": 12}],
            "item_types": [{"x": 7, "y": 5, "copies": 3}, {"x": 12, "y": 4, "copies": 2}, {"x": 3, "y": 9, "copies": 3}]})",
        R"({"objective": "bin-packing", "bin_types": [{"x": 20, "y": 12, "copies": 2}, {"x": 15, "y": 15, "copies": 2}],
            "item_types": [{"x": 7, "y": 5, "copies": 3, "oriented": true}, {"x": 12, "y": 4, "copies": 2},
                           {"x": 3, "y": 9, "copies": 3}]})",
    };
    // The fixed seed makes the descents repeat from run to run, so a failure can be reproduced.
    std::mt19937 random(11);
    for (const std::string& document : instances) {
        const Instance instance = read_instance(document);
        for (const Direction direction : {Direction::X, Direction::Y, Direction::Any}) {
            BranchingScheme scheme(instance, scheme_parameters(direction));
            // Complete nodes to prune against: random descents to the end.
            std::vector<NodePtr> bests;
            std::vector<NodePtr> visited;
            for (int descent = 0; descent < 40; ++descent) {
                NodePtr current = scheme.root();
                for (;;) {
                    // Recorded before the candidates are looked at, so the root and the node where
                    // a descent ends are visited too.
                    visited.push_back(current);
                    const std::vector<Insertion> candidates = scheme.insertions(current);
                    if (candidates.empty())
                        break;
                    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
                    current = scheme.child(current, candidates[pick(random)]);
                }
                // A descent can also end because nothing more fits while items remain; such a node
                // is no best to prune against.
                if (scheme.leaf(current))
                    bests.push_back(current);
            }
            // With no complete node the loops below would compare nothing.
            ASSERT_FALSE(bests.empty());
            int screened = 0;
            for (const NodePtr& parent : visited) {
                const std::vector<Insertion> candidates = scheme.insertions(parent);
                for (const Insertion& insertion : candidates) {
                    const NodePtr child = scheme.child(parent, insertion);
                    for (const NodePtr& best : bests) {
                        // The rule holds one way only: a candidate that passes this bound may
                        // still be pruned once its child is built, so it is skipped rather than
                        // checked.
                        if (!scheme.bound(parent, insertion, best))
                            continue;
                        ++screened;
                        EXPECT_TRUE(scheme.bound(child, best)) << document;
                        EXPECT_FALSE(scheme.better(child, best)) << document;
                    }
                }
            }
            // Guards against an empty pass: a candidate bound that never pruned would satisfy
            // every check above. The count is of candidate and best pairs, so one candidate can
            // add several.
            EXPECT_GT(screened, 0) << document;
        }
    }
}

}  // namespace
}  // namespace packing::rectangle
