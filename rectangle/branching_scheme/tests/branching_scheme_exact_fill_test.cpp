// The exact-fill waste: space right of a skyline that no choice of the items left can fill.

#include "branching_scheme_support.hpp"
#include "perfect_packing.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::Insertion;
using testing::NodePtr;
using testing::place;
using testing::read_instance;
using testing::scheme_parameters;

struct Choice {
    Length length;
    Length other_length;
};

// Every sum up to `limit` that a choice of the items reaches, by trying every choice.
std::vector<bool> brute_force_sums(const std::vector<Choice>& items, Length limit)
{
    std::vector<bool> reached(static_cast<std::size_t>(limit + 1), false);
    std::vector<Length> sums = {0};
    for (const Choice& item : items) {
        const std::size_t count = sums.size();
        for (std::size_t i = 0; i < count; ++i) {
            sums.push_back(sums[i] + item.length);
            if (item.other_length > 0)
                sums.push_back(sums[i] + item.other_length);
        }
    }
    for (const Length sum : sums)
        if (sum <= limit)
            reached[static_cast<std::size_t>(sum)] = true;
    return reached;
}

TEST(ReachableSums, AgreeWithEveryChoiceOfItems)
{
    std::mt19937_64 random(7);
    // Limits around the word boundaries of the bit set.
    for (const Length limit : {0, 1, 63, 64, 65, 127, 128, 200, 1000})
        for (int round = 0; round < 20; ++round) {
            std::uniform_int_distribution<Length> length(1, std::max<Length>(2, limit / 3));
            std::vector<Choice> items(static_cast<std::size_t>(round % 9));
            for (Choice& item : items)
                item = {length(random), round % 2 == 0 ? length(random) : 0};
            detail::ReachableSums sums;
            sums.reset(limit);
            for (const Choice& item : items)
                sums.add(item.length, item.other_length);
            const std::vector<bool> reached = brute_force_sums(items, limit);
            for (Length target = 0; target <= limit; ++target) {
                Length expected = target;
                while (!reached[static_cast<std::size_t>(expected)])
                    --expected;
                ASSERT_EQ(sums.largest_up_to(target), expected) << "limit " << limit << " round " << round;
            }
        }
}

// Items that may not turn, in bins of 10 x 10; `items` holds their JSON objects.
Instance bins_of_ten(const std::string& objective, const std::string& items, int bins = 2)
{
    return read_instance(R"({"objective": ")" + objective + R"(", "bin_types": [{"x": 10, "y": 10, "copies": )"
                         + std::to_string(bins) + R"(}], "item_types": [)" + items + "]}");
}

std::string item(Length x, Length y)
{
    return R"({"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "oriented": true})";
}

Insertion first_in_new_bin(ItemTypeId item_type_id, BinPos bin_position = 0)
{
    return {item_type_id, false, 1, 0, 0, bin_position};
}

TEST(BranchingSchemeExactFill, RunsThatNoItemsLeftFillExactlyAreWasted)
{
    struct Case {
        std::string name;
        std::string items;
        Area waste;
    };
    // The first item goes to the bottom left of bin 0; every case packs exactly 100 of area.
    const std::vector<Case> cases = {
        // A well 7 high above a 10 x 3 strip; the heights left are 6, 4 and 4: 1 unit stays open.
        {"well", item(10, 3) + "," + item(5, 6) + "," + item(5, 4) + "," + item(5, 4), 1},
        // 3 of width right of a 7 x 10 item; the widths left are 2 and 2: 1 x 10 stays open.
        {"row", item(7, 10) + "," + item(2, 7) + "," + item(2, 8), 10},
        {"widths that fit", item(6, 10) + "," + item(4, 5) + "," + item(4, 5), 0},
        {"heights that fit", item(10, 3) + "," + item(10, 3) + "," + item(10, 4), 0},
    };
    for (const Case& test : cases) {
        const Instance instance = bins_of_ten("bin-packing", test.items);
        BranchingScheme scheme(instance, scheme_parameters());
        const NodePtr node = place(scheme, scheme.root(), first_in_new_bin(0));
        ASSERT_EQ(node->waste, 0) << test.name;
        EXPECT_EQ(scheme.exact_fill_waste(*node), test.waste) << test.name;
    }
}

TEST(BranchingSchemeExactFill, TheBinNeedNotReachItsEndWhenTheItemsLeftAreFewer)
{
    // After the 6 x 10 item only 15 of the 40 free remain to pack: the bin may end early, so
    // the width of 4 that the 3 x 5 item cannot fill is no waste.
    const Instance instance = bins_of_ten("bin-packing", item(6, 10) + "," + item(3, 5));
    BranchingScheme scheme(instance, scheme_parameters());
    EXPECT_EQ(scheme.exact_fill_waste(*place(scheme, scheme.root(), first_in_new_bin(0))), 0);
}

TEST(BranchingSchemeExactFill, LongBinsInFineUnitsAreLeftUnbounded)
{
    // The width of 10^12 - 3 left of the bin must be filled exactly, and sums up to it would
    // take sets of terabits: the bound gives up before it allocates them.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 1000000000000, "y": 10, "copies": 2}],
        "item_types": [{"x": 3, "y": 10, "oriented": true}, {"x": 999999999997, "y": 10, "oriented": true}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    EXPECT_EQ(scheme.exact_fill_waste(*place(scheme, scheme.root(), first_in_new_bin(0))), 0);
}

TEST(BranchingSchemeExactFill, CostlyBoundPrunesDeadNodesOfPackingObjectivesOnly)
{
    const std::string items = item(10, 3) + "," + item(5, 6) + "," + item(5, 4) + "," + item(5, 4);
    const Instance instance = bins_of_ten("bin-packing", items, 3);
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr root = scheme.root();
    const NodePtr dead = place(scheme, root, first_in_new_bin(0));
    // The strip, the 5 x 6 item and one 5 x 4 item in bin 0, the other 5 x 4 item in bin 1: the
    // best packing, with 2 bins.
    const NodePtr partial = place(scheme, dead, {1, false, 0, 0, 3, -1});
    const NodePtr three_items = place(scheme, partial, {2, false, 0, 5, 3, -1});
    const NodePtr two_bins = place(scheme, three_items, first_in_new_bin(3, 1));
    ASSERT_TRUE(scheme.leaf(two_bins));
    ASSERT_EQ(two_bins->number_of_bins, 2);

    // The cheap bound sees no waste; the open well proves that one bin cannot do.
    EXPECT_FALSE(scheme.bound(dead, two_bins));
    EXPECT_TRUE(scheme.costly_bound(dead, two_bins));
    // Nothing is pruned before a complete packing is known.
    EXPECT_FALSE(scheme.costly_bound(dead, partial));

    // A knapsack need not pack every item: its bound ignores this waste.
    const Instance knapsack = bins_of_ten("knapsack", items, 1);
    BranchingScheme knapsack_scheme(knapsack, scheme_parameters());
    const NodePtr knapsack_dead = place(knapsack_scheme, knapsack_scheme.root(), first_in_new_bin(0));
    EXPECT_FALSE(knapsack_scheme.costly_bound(knapsack_dead, knapsack_dead));
}

// A scheme that has judged some children of a parent tells their siblings apart from the sums
// of the parent's items; every verdict is that of a scheme that judges each node afresh.
TEST(BranchingSchemeExactFill, SiblingsAreJudgedAsEachAlone)
{
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const testing::PerfectPacking packing = testing::perfect_guillotine_packing(seed, 14, 2);
        const Instance instance = testing::perfect_packing_instance(packing, Objective::BinPacking, 3);
        // A complete packing, by a beam search on a scheme of its own.
        BranchingScheme searched(instance, scheme_parameters());
        treesearch::IterativeBeamSearch2Parameters<BranchingScheme> beam;
        beam.verbosity_level = 0;
        beam.maximum_size_of_the_queue = 64;
        const NodePtr best = treesearch::iterative_beam_search_2(searched, beam).solution_pool.best();
        ASSERT_TRUE(searched.leaf(best));
        BranchingScheme scheme(instance, scheme_parameters());
        std::vector<NodePtr> level = {scheme.root()};
        int judged = 0;
        int pruned = 0;
        for (int depth = 0; depth < 3; ++depth) {
            std::vector<NodePtr> next;
            for (const NodePtr& parent : level)
                for (const NodePtr& child : scheme.children(parent)) {
                    BranchingScheme fresh(instance, scheme_parameters());
                    const bool verdict = scheme.costly_bound(child, best);
                    EXPECT_EQ(verdict, fresh.costly_bound(child, best)) << "seed " << seed << ", depth " << depth;
                    ++judged;
                    pruned += verdict ? 1 : 0;
                    if (!verdict && next.size() < 40)
                        next.push_back(child);
                }
            level = std::move(next);
        }
        EXPECT_GT(pruned, 0);
        EXPECT_GT(judged, pruned);
    }
}

}  // namespace
}  // namespace packing::rectangle
