/*
 * Checks the reduction rules one at a time on small instances whose results can be worked out by
 * hand. Most tests build a Reduction with reduction_parameters(false), call a single rule and then
 * read the item types, fixed bins or remaining space it left behind. A rule's return value tells
 * whether it changed anything, so several tests call it again or under a blocking condition and
 * expect false. Enlargement is also compared with a plain subset-sum computation on random
 * instances.
 */
#include "rectangle/reduction/reduction.hpp"
#include "reduction_support.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using testing::reduction_parameters;

// One item type per entry; `oriented` false lets it turn.
std::string items_json(const std::string& entries)
{
    // The result is a bare member without enclosing braces, so each caller writes the start of the
    // object and its closing brace.
    return R"("item_types": [)" + entries + "]";
}

TEST(RectangleReductionRules, LargestAchievableLength)
{
    struct Case {
        std::string name;
        std::string items;
        Length capacity;
        Direction direction;
        // -1 excludes nothing. Otherwise one copy of that type is left out, not the whole type.
        ItemTypeId excluded;
        Length expected;
    };
    // Along x the reachable sums are 0, 3, 5, 6, 8 and 11, so a capacity of 10 gives 8 and one of
    // 11 gives 11.
    const std::string three_three_five = R"({"x": 3, "y": 1, "oriented": true}, {"x": 3, "y": 1, "oriented": true},
                                            {"x": 5, "y": 1, "oriented": true})";
    // A turnable item offers either side but counts once: 2 x 7 gives 2 up to capacity 6 and 7
    // from there on. Three copies of 4 reach 8 below 10, and still do with one copy excluded. In
    // the word boundary case 37 + 37 + 61 = 135. In the last case the best real sum is
    // 120'000'000, yet the capacity itself is expected: for large capacities the result is an
    // upper bound, not always a sum that items reach.
    const std::vector<Case> cases = {
        {"3, 3, 5 below 10", three_three_five, 10, Direction::X, -1, 8},
        {"3 + 3 + 5 is 11", three_three_five, 11, Direction::X, -1, 11},
        {"the second 3 excluded", three_three_five, 10, Direction::X, 1, 8},
        {"along y each is 1", three_three_five, 10, Direction::Y, -1, 3},
        {"a turnable 2 x 7 offers 2 along x", R"({"x": 2, "y": 7})", 6, Direction::X, -1, 2},
        {"a turnable 2 x 7 offers 2 along y", R"({"x": 2, "y": 7})", 6, Direction::Y, -1, 2},
        {"a turnable 2 x 7 offers 7", R"({"x": 2, "y": 7})", 7, Direction::X, -1, 7},
        {"copies count one by one", R"({"x": 4, "y": 1, "copies": 3, "oriented": true})", 10, Direction::X, -1, 8},
        {"the excluded type keeps its other copies", R"({"x": 4, "y": 1, "copies": 3, "oriented": true})", 10,
         Direction::X, 0, 8},
        {"sums across a word boundary", R"({"x": 37, "y": 1, "copies": 4, "oriented": true},
            {"x": 61, "y": 1, "oriented": true})", 135, Direction::X, -1, 135},
        {"a large capacity gives the plain total", three_three_five, 200'000'000, Direction::X, -1, 11},
        {"a large capacity below the total", R"({"x": 60000000, "y": 1, "copies": 3, "oriented": true})",
         150'000'000, Direction::X, -1, 150'000'000},
    };
    for (const Case& c : cases) {
        // The bin is as wide as the largest capacity tested; the capacity itself is passed to the
        // call and does not come from the bin.
        const Instance instance = read_instance(R"({"objective": "bin-packing",
            "bin_types": [{"x": 200000000, "y": 10}], )" + items_json(c.items) + "}");
        // Built with false, the reduction is expected to leave the items as read until a rule is
        // called.
        const Reduction reduction(instance, reduction_parameters(false));
        EXPECT_EQ(reduction.largest_achievable_length(c.capacity, c.direction, c.excluded), c.expected) << c.name;
    }
}

TEST(RectangleReductionRules, NegativeProfitsKeepOnlyMandatoryCopies)
{
    // With a minimum of 1 the three copies shrink to one. With 0 none is left and the type counts
    // as removed.
    for (const int copies_min : {1, 0}) {
        const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
            "item_types": [{"x": 2, "y": 2, "profit": -5, "copies": 3, "copies_min": )"
                                                + std::to_string(copies_min) + R"(}, {"x": 2, "y": 2, "profit": 4}]})");
        Reduction reduction(instance, reduction_parameters(false));
        EXPECT_TRUE(reduction.reduce_negative_profit_item_types());
        EXPECT_EQ(reduction.items()[0].copies, copies_min);
        EXPECT_EQ(reduction.items()[0].removed, copies_min == 0);
        // The item with profit 4 shows that the rule leaves positive profits alone.
        EXPECT_FALSE(reduction.items()[1].removed);
        EXPECT_FALSE(reduction.reduce_negative_profit_item_types()) << "nothing left to reduce";
    }
}

TEST(RectangleReductionRules, DominatedItemTypesOfAKnapsack)
{
    // `dominating` becomes item type 0, which is tried against the fixed 7 x 7 item of profit 8
    // and weight 1 as item type 1.
    struct Case {
        std::string name;
        std::string dominating;
        bool removed;
    };
    // In the first case 6 + 7 = 13 exceeds 10 along both axes, so a bin holds one of the two at
    // most, and the 6 x 6 item can take the other's place for 10 instead of 8. With 3 + 7 = 10
    // both fit together, so dropping the 7 x 7 item could lose profit.
    const std::vector<Case> cases = {
        {"6 x 6 and 7 x 7 never share the bin", R"({"x": 6, "y": 6, "profit": 10, "oriented": true})", true},
        {"3 x 3 fits beside 7 x 7", R"({"x": 3, "y": 3, "profit": 10, "oriented": true})", false},
        {"a lower profit dominates nothing", R"({"x": 6, "y": 6, "profit": 7, "oriented": true})", false},
        {"a heavier item dominates nothing", R"({"x": 6, "y": 6, "profit": 10, "weight": 2, "oriented": true})",
         false},
    };
    for (const Case& c : cases) {
        const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}], )"
                                                + items_json(c.dominating + R"(, {"x": 7, "y": 7, "profit": 8,
                                                    "weight": 1, "oriented": true})") + "}");
        Reduction reduction(instance, reduction_parameters(false));
        EXPECT_EQ(reduction.remove_dominated_item_types(), c.removed) << c.name;
        EXPECT_EQ(reduction.items()[1].removed, c.removed) << c.name;
        // Domination works one way: the item that dominates has to stay.
        EXPECT_FALSE(reduction.items()[0].removed) << c.name;
    }

    // A mandatory copy is never dropped.
    const Instance mandatory = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 6, "y": 6, "profit": 10, "oriented": true},
                       {"x": 7, "y": 7, "profit": 8, "copies_min": 1, "oriented": true}]})");
    Reduction reduction(mandatory, reduction_parameters(false));
    EXPECT_FALSE(reduction.remove_dominated_item_types());

    // After the end of the time limit the pairs are no longer compared and every type stays.
    const Instance dominated = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}], )"
                                             + items_json(R"({"x": 6, "y": 6, "profit": 10, "oriented": true},
                                                 {"x": 7, "y": 7, "profit": 8, "weight": 1, "oriented": true})") + "}");
    ReductionParameters ended_parameters = reduction_parameters(false);
    // The timer is given this flag's address, so the flag must outlive the reduction that consults
    // the timer.
    const std::atomic<bool> ended = true;
    ended_parameters.timer.add_end_boolean(&ended);
    Reduction ended_reduction(dominated, ended_parameters);
    // The items are those of the first case above, where the type is removed, so the ended timer
    // alone makes the difference.
    EXPECT_FALSE(ended_reduction.remove_dominated_item_types());
    EXPECT_FALSE(ended_reduction.items()[1].removed);
}

TEST(RectangleReductionRules, DominatedBinTypes)
{
    struct Case {
        std::string name;
        // Inserted inside the first bin type's object, so a value that is not empty has to begin
        // with a comma.
        std::string first_bin_extra;
        // One entry per bin type, true where the type can be left out.
        std::vector<bool> expected;
    };
    // Whatever fits a 10 x 10 bin also fits the 12 x 12 one, which costs 90 instead of 100 and has
    // as many copies. The other two cases each add one property that makes the first type
    // irreplaceable.
    const std::vector<Case> cases = {
        {"the larger and cheaper bin type wins", "", {true, false}},
        {"a bin type with a minimum stays", R"(, "copies_min": 1)", {false, false}},
        {"a bin type with an eligibility the other lacks stays", R"(, "eligibility_ids": [3])", {false, false}},
    };
    for (const Case& c : cases) {
        const Instance instance = read_instance(R"({"objective": "variable-sized-bin-packing",
            "bin_types": [{"x": 10, "y": 10, "cost": 100, "copies": 4)" + c.first_bin_extra + R"(},
                          {"x": 12, "y": 12, "cost": 90, "copies": 4}],
            "item_types": [{"x": 5, "y": 5, "copies": 4}]})");
        const Reduction reduction(instance, reduction_parameters(false));
        EXPECT_EQ(reduction.dominated_bin_types(), c.expected) << c.name;
    }

    // Of two equal bin types the first is left out.
    const Instance equal = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 2}, {"x": 10, "y": 10, "copies": 2}],
        "item_types": [{"x": 5, "y": 5, "copies": 2}]})");
    const Reduction reduction(equal, reduction_parameters(false));
    // Equal types dominate each other, so the tie has to be broken: dropping both would leave no
    // bin at all.
    EXPECT_EQ(reduction.dominated_bin_types(), (std::vector<bool>{true, false}));
}

TEST(RectangleReductionRules, EnlargementIntoSpaceNoOtherItemCanUse)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 4, "y": 3, "oriented": true}, {"x": 5, "y": 3, "copies": 2, "oriented": true}]})");
    Reduction reduction(instance, reduction_parameters(false));
    // Along x, 5 + 5 reaches the full 10. Along y the three heights of 3 stop at 9, so the items
    // are enlarged within 10 x 9 and not within the whole bin.
    const Length w = reduction.largest_achievable_length(10, Direction::X, -1);
    const Length h = reduction.largest_achievable_length(10, Direction::Y, -1);
    ASSERT_EQ(w, 10);
    ASSERT_EQ(h, 9);
    EXPECT_TRUE(reduction.enlarge_items(w, h));
    // The others fill at most 5 of the slack 6 along x, and all 6 of it along y.
    EXPECT_EQ(reduction.items()[0].rect, (Rectangle{5, 3}));
    // A 5 x 3 copy has slack 10 - 5 = 5 along x, which the other copy fills exactly, so it cannot
    // grow.
    EXPECT_EQ(reduction.items()[1].rect, (Rectangle{5, 3}));
    // The first item now has slack 5 along x and the others fill it, so a second call finds
    // nothing to do.
    EXPECT_FALSE(reduction.enlarge_items(w, h));

    // Leftovers valued along x keep the x sizes.
    const Instance leftovers = read_instance(R"({"objective": "bin-packing-with-leftovers", "leftover_mode": "x",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 4, "y": 3, "oriented": true},
        {"x": 5, "y": 3, "copies": 2, "oriented": true}]})");
    Reduction kept(leftovers, reduction_parameters(false));
    // Along y the slack of 6 is filled by 3 + 3 anyway, so once x is ruled out no growth remains.
    EXPECT_FALSE(kept.enlarge_items(10, 9));
}

// The sums that copies reach when each contributes nothing or one of its lengths.
std::set<Length> reachable_sums(const std::vector<std::vector<Length>>& copies)
{
    // The empty choice gives 0, so the result is never empty; the search for the largest sum below
    // relies on that.
    std::set<Length> sums = {0};
    for (const std::vector<Length>& lengths : copies) {
        // New sums go into a separate set. Inserting into the set being walked would let one copy
        // count several times. From {0}, a copy with lengths 2 and 7 gives {0, 2, 7}.
        std::set<Length> next = sums;
        for (const Length sum : sums)
            for (const Length length : lengths)
                next.insert(sum + length);
        sums = std::move(next);
    }
    return sums;
}

// Many single copies grow one after another, each seeing the sizes its predecessors got: the
// same sizes as a plain subset sum over the other copies, item by item, gives.
TEST(RectangleReductionRules, EnlargementMatchesItemByItemSubsetSums)
{
    // The fixed seed makes every run draw the same sizes, so a failing round can be repeated.
    std::mt19937 random(7);
    int grown = 0;
    for (int round = 0; round < 20; ++round) {
        std::string items;
        std::vector<Rectangle> sizes;
        std::vector<bool> oriented;
        std::vector<ItemCount> copies;
        for (int pos = 0; pos < 6; ++pos) {
            sizes.push_back({std::uniform_int_distribution<Length>(8, 20)(random),
                             std::uniform_int_distribution<Length>(8, 20)(random)});
            // Item type 3 is the turnable one, and types 2 and 5 have two copies. That leaves
            // types 0, 1 and 4 as candidates for growth, with the others acting as obstacles.
            oriented.push_back(pos % 4 != 3);
            copies.push_back(pos % 3 == 2 ? 2 : 1);
            items += std::string(pos == 0 ? "" : ", ") + R"({"x": )" + std::to_string(sizes.back().x) + R"(, "y": )"
                     + std::to_string(sizes.back().y) + R"(, "copies": )" + std::to_string(copies.back())
                     + R"(, "oriented": )" + (oriented.back() ? "true" : "false") + "}";
        }
        const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 40, "y": 35}], )"
                                                + items_json(items) + "}");
        Reduction reduction(instance, reduction_parameters(false));
        // Both limits lie below the 40 x 35 bin, so the sizes must follow the arguments and not
        // the bin.
        const Length w = 37;
        const Length h = 33;
        reduction.enlarge_items(w, h);

        for (const Direction direction : {Direction::X, Direction::Y}) {
            const bool x = direction == Direction::X;
            for (std::size_t j = 0; j < sizes.size(); ++j) {
                // A reference into `sizes`: a grown length is written back at once, and later item
                // types see it among their others. The order of j therefore matters and has to
                // match that of enlarge_items.
                Length& length = x ? sizes[j].x : sizes[j].y;
                // Turnable types, types with several copies and items that already span the limit
                // keep their size in this model.
                if (!oriented[j] || copies[j] != 1 || length >= (x ? w : h))
                    continue;
                const Length slack = (x ? w : h) - length;
                std::vector<std::vector<Length>> others;
                for (std::size_t k = 0; k < sizes.size(); ++k) {
                    if (k == j)
                        continue;
                    std::vector<Length> lengths = {x ? sizes[k].x : sizes[k].y};
                    // A turnable neighbour can take up space with either side, so both lengths are
                    // offered.
                    if (!oriented[k])
                        lengths.push_back(x ? sizes[k].y : sizes[k].x);
                    // Each copy gets its own entry, since copies can lie side by side and add up.
                    others.insert(others.end(), static_cast<std::size_t>(copies[k]), lengths);
                }
                const std::set<Length> sums = reachable_sums(others);
                // upper_bound finds the first sum above the slack, so the one before it is the
                // largest that fits. Stepping back is valid because 0 is in the set and the slack
                // is positive here.
                const Length fillable = *std::prev(sums.upper_bound(slack));
                grown += fillable < slack ? 1 : 0;
                // The item takes what the others cannot fill. With limit 37 and length 12 the
                // slack is 25; if the others reach at most 22, the length becomes 15. If they fill
                // the slack exactly, it stays as it is.
                length = (x ? w : h) - fillable;
            }
        }
        for (std::size_t j = 0; j < sizes.size(); ++j)
            EXPECT_EQ(reduction.items()[j].rect, sizes[j]) << "round " << round << ", item type " << j;
    }
    // Makes sure that the comparison covered real growth: with three candidates, two directions
    // and 20 rounds, 120 growths are possible at most.
    EXPECT_GT(grown, 20);
}

TEST(RectangleReductionRules, BinFillingItemsAndPairs)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10, "copies": 9}],
        "item_types": [{"x": 4, "y": 10, "copies": 2, "oriented": true}, {"x": 6, "y": 10, "copies": 3, "oriented": true},
                       {"x": 10, "y": 10}, {"x": 10, "y": 5, "copies": 2}]})");
    Reduction reduction(instance, reduction_parameters(false));
    // A turnable 10 x 5 fills a 5 x 10 bin turned.
    EXPECT_TRUE(reduction.fix_bin_filling_items(5, 10));
    ASSERT_EQ(reduction.single_item_bins().size(), 1u);
    EXPECT_EQ(reduction.single_item_bins()[0].item_type_id, 3);
    EXPECT_TRUE(reduction.single_item_bins()[0].rotate);
    // Each of the two copies fills a bin of its own, so the type is used up.
    EXPECT_EQ(reduction.single_item_bins()[0].copies, 2);
    EXPECT_TRUE(reduction.items()[3].removed);

    // Widths 4 and 6 add up to 10. The two copies of the first and three of the second make min(2,
    // 3) = 2 pairs, which uses up type 0 and leaves one copy of type 1.
    EXPECT_TRUE(reduction.fix_bin_filling_pairs(10, 10));
    ASSERT_EQ(reduction.pair_bins().size(), 1u);
    const PairBin& pair = reduction.pair_bins()[0];
    EXPECT_EQ(pair.first_item_type_id, 0);
    EXPECT_EQ(pair.second_item_type_id, 1);
    // The second item starts where the first ends, at x = 4.
    EXPECT_EQ(pair.second_bl_corner, (Point{4, 0}));
    EXPECT_EQ(pair.copies, 2);
    EXPECT_TRUE(reduction.items()[0].removed);
    EXPECT_EQ(reduction.items()[1].copies, 1);
    // Two bins with a single item and two with a pair.
    EXPECT_EQ(reduction.number_of_fixed_bins(), 4);

    EXPECT_TRUE(reduction.fix_bin_filling_items(10, 10));
    EXPECT_TRUE(reduction.items()[2].removed);
    // The one 10 x 10 item adds a fifth bin to the four already fixed.
    EXPECT_EQ(reduction.number_of_fixed_bins(), 5);
}

TEST(RectangleReductionRules, BinFillingNeedsABinForEveryCopy)
{
    const std::string items = R"("item_types": [{"x": 10, "y": 10, "copies": 2},
        {"x": 4, "y": 10, "copies": 2, "oriented": true}, {"x": 6, "y": 10, "copies": 2, "oriented": true}]})";
    const Instance one_bin = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 1}], )" + items);
    Reduction too_few(one_bin, reduction_parameters(false));
    // Two filling copies face a single bin. The rule refuses the type as a whole and does not fix
    // just one copy.
    EXPECT_FALSE(too_few.fix_bin_filling_items(10, 10));
    // The same holds for pairs: 4 + 6 = 10 matches twice, but two pairs need two bins.
    EXPECT_FALSE(too_few.fix_bin_filling_pairs(10, 10));

    // Two bins hold the two filling items; the pairs would need two more.
    const Instance two_bins = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 2}], )" + items);
    Reduction taken(two_bins, reduction_parameters(false));
    EXPECT_TRUE(taken.fix_bin_filling_items(10, 10));
    // Bins fixed by one rule count against the next, so the order in which the rules run affects
    // what can still be fixed.
    EXPECT_FALSE(taken.fix_bin_filling_pairs(10, 10));
}

TEST(RectangleReductionRules, EdgeStripsOfASingleBin)
{
    struct Case {
        std::string name;
        std::string items;
        // In the order of placement, with corners relative to the whole bin.
        std::vector<PlacedItem> placed;
        Rectangle remaining;
        // Corner of the remaining rectangle, which is the shift that solutions of the reduced bin
        // need later.
        Point offset;
        bool infeasible;
    };
    // In the first case the 10 x 3 row leaves 10 x 7 above it. The 4 x 7 item spans that height
    // and becomes a column at {0, 3}, which leaves 6 x 7 at {4, 3}. In the second, the turned item
    // leaves 7 x 10, and the 4 x 7 item spans neither side of it. In the last, the second column
    // is placed although 6 exceeds the remaining 4, so the width drops to 4 - 6 = -2 and marks the
    // instance infeasible.
    const std::vector<Case> cases = {
        {"a row, then a column", R"({"x": 10, "y": 3, "oriented": true}, {"x": 4, "y": 7, "oriented": true})",
         {{0, {0, 0}, false, {}}, {1, {0, 3}, false, {}}}, {6, 7}, {4, 3}, false},
        {"a turnable 10 x 3 is a turned column", R"({"x": 10, "y": 3}, {"x": 4, "y": 7, "oriented": true})",
         {{0, {0, 0}, true, {}}}, {7, 10}, {3, 0}, false},
        {"two columns leave no width for the last item",
         R"({"x": 5, "y": 10, "copies": 2, "oriented": true}, {"x": 3, "y": 3})",
         {{0, {0, 0}, false, {}}, {0, {5, 0}, false, {}}}, {0, 10}, {10, 0}, true},
        {"an item too wide for the rest of the bin",
         R"({"x": 6, "y": 10, "oriented": true}, {"x": 6, "y": 10, "oriented": true})",
         {{0, {0, 0}, false, {}}, {1, {6, 0}, false, {}}}, {-2, 10}, {12, 0}, true},
    };
    for (const Case& c : cases) {
        const Instance instance = read_instance(R"({"objective": "feasibility", "bin_types": [{"x": 10, "y": 10}], )"
                                                + items_json(c.items) + "}");
        Reduction reduction(instance, reduction_parameters(false));
        // Before the rule runs, the whole bin is still available.
        EXPECT_EQ(reduction.remaining_rect(), (Rectangle{10, 10})) << c.name;
        EXPECT_TRUE(reduction.fix_edge_strips()) << c.name;
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(reduction.first_bin_items().size(), c.placed.size()) << c.name;
        for (std::size_t pos = 0; pos < c.placed.size(); ++pos) {
            EXPECT_EQ(reduction.first_bin_items()[pos].item_type_id, c.placed[pos].item_type_id) << c.name;
            EXPECT_EQ(reduction.first_bin_items()[pos].bl_corner, c.placed[pos].bl_corner) << c.name;
            EXPECT_EQ(reduction.first_bin_items()[pos].rotate, c.placed[pos].rotate) << c.name;
        }
        EXPECT_EQ(reduction.remaining_rect(), c.remaining) << c.name;
        EXPECT_EQ(reduction.strips_offset(), c.offset) << c.name;
        // A remaining width of 0 is infeasible here because the 3 x 3 item is still unplaced.
        EXPECT_EQ(reduction.infeasible(), c.infeasible) << c.name;
    }
}

TEST(RectangleReductionRules, MergingIdenticalItemTypes)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 10, "y": 10, "copies": 2, "oriented": true}, {"x": 10, "y": 10, "oriented": false},
                       {"x": 10, "y": 10, "copies": 3, "oriented": true}]})");
    // Unlike the other tests, this one uses the default parameters, with which the constructor
    // itself reduces and builds the reduced instance read below.
    const Reduction reduction(instance, reduction_parameters());
    // merged_into holds the item type that takes over the copies, and -1 for a type that stands on
    // its own.
    EXPECT_EQ(reduction.items()[2].merged_into, 0);
    EXPECT_EQ(reduction.items()[1].merged_into, -1) << "a turnable item is not the same";
    ASSERT_EQ(reduction.instance().number_of_item_types(), 2);
    // Types 0 and 2 contribute 2 + 3 copies. The turnable type follows as reduced type 1, with its
    // single copy.
    EXPECT_EQ(reduction.instance().item_type(0).copies, 5);
    EXPECT_EQ(reduction.instance().item_type(1).copies, 1);

    // A knapsack keeps mandatory and optional copies apart.
    const Instance knapsack = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 10, "y": 10, "copies": 2, "copies_min": 2, "profit": 3},
                       {"x": 10, "y": 10, "copies": 3, "copies_min": 0, "profit": 3}]})");
    Reduction apart(knapsack, reduction_parameters(false));
    // Size and profit agree. What differs is that both copies of the first type are mandatory and
    // none of the second is.
    EXPECT_FALSE(apart.identical_item_types(0, 1));
    EXPECT_FALSE(apart.merge_identical_item_types());

    // After the end of the time limit nothing more is merged.
    ReductionParameters ended_parameters = reduction_parameters(false);
    const std::atomic<bool> ended = true;
    ended_parameters.timer.add_end_boolean(&ended);
    // The instance is the one merged above, so a merge would be possible if the timer had not
    // ended.
    Reduction late(instance, ended_parameters);
    EXPECT_FALSE(late.merge_identical_item_types());
    EXPECT_EQ(late.items()[2].merged_into, -1);
}

}  // namespace
}  // namespace packing::rectangle
