/*
 * Runs small instances through Reduction and checks both directions: what is left of the instance,
 * and what unreduce_solution makes of a solution to it. The constructor does the whole reduction
 * under the given parameters, reserving bins, merging or lengthening items and dropping what
 * cannot help. Afterwards the tests read the reduced instance and the maps back to the original
 * ids. Solutions are built against reduction.instance(), since its ids differ from the original
 * ones, and their translation is compared bin by bin in terms of the original item types.
 */
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/reduction.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>
#include <vector>

namespace packing::onedimensional {
namespace {

// An aggregate whose later fields may be left out: {4} is a single copy of length 4 with profit 1,
// and {5, 3} is three copies of length 5.
struct Item {
    Length length;
    ItemCount copies = 1;
    Profit profit = 1;
    // -1 means that no minimum is passed on and the builder's own default applies. It differs from
    // 0, which is set explicitly.
    ItemCount copies_min = -1;
};

// Item and bin types get their ids in list order, so the expected ids in the tests are positions
// in these lists.
Instance make_instance(Objective objective, const std::vector<std::pair<Length, BinCount>>& bins,
                       const std::vector<Item>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    for (const auto& [length, copies] : bins)
        builder.set_bin_type_copies(builder.add_bin_type(length), copies);
    for (const Item& item : items) {
        const ItemTypeId id = builder.add_item_type(item.length);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, item.profit);
        if (item.copies_min != -1)
            builder.set_item_type_copies_min(id, item.copies_min);
    }
    return builder.build();
}

// A bin of the solution as its item type ids, and its copies.
struct BinContent {
    BinCount copies;
    std::vector<ItemTypeId> items;
    // Lets whole vectors be compared with EXPECT_EQ. The comparison is strict about the order of
    // bins and of items within a bin.
    bool operator==(const BinContent&) const = default;
};

// Keeps the order of the solution and leaves out item positions and bin types.
std::vector<BinContent> contents(const Solution& solution)
{
    std::vector<BinContent> bins;
    for (const SolutionBin& bin : solution.bins()) {
        // The reference stays valid while the items are pushed, because bins grows again only in
        // the next round.
        BinContent& content = bins.emplace_back(BinContent{bin.copies, {}});
        for (const SolutionItem& item : bin.items)
            content.items.push_back(item.item_type_id);
    }
    return bins;
}

std::vector<Length> lengths(const Instance& instance)
{
    std::vector<Length> result;
    for (const ItemType& item_type : instance.item_types())
        result.push_back(item_type.length);
    return result;
}

// Switches the three bin-reserving rules off, so that the effect of merging or lengthening shows
// on its own. Other parameters keep their defaults.
ReductionParameters only(bool merge, bool lengthen)
{
    ReductionParameters parameters;
    parameters.fix_full_bin_item_types = false;
    parameters.fix_pairs = false;
    parameters.fix_dominant_bins = false;
    parameters.merge_identical_item_types = merge;
    parameters.lengthen_items = lengthen;
    return parameters;
}

TEST(OneDimensionalReduction, FullBinsPairsAndDominantBinsAreReservedAndComeBackInThatOrder)
{
    // Three items of 10 fill three bins. 5 + 5 fills one and leaves a single 5, and 4 + 6 fills
    // two. The last 5 has no partner left and takes one bin by the dominant rule. That reserves 3
    // + 1 + 2 + 1 = 7 of the 10 bins.
    const Instance instance =
        make_instance(Objective::BinPacking, {{10, 10}}, {{10, 3}, {5, 3}, {4, 2}, {6, 2}});
    const Reduction reduction(instance, ReductionParameters());
    EXPECT_FALSE(reduction.infeasible());
    EXPECT_EQ(reduction.instance().number_of_item_types(), 0);
    EXPECT_EQ(reduction.instance().number_of_bins(), 3);
    EXPECT_EQ(reduction.number_of_fixed_bins(), 7);

    // The reduced instance has no items left, so its empty solution is complete and the result
    // consists of the reserved bins alone.
    const Solution solution = reduction.unreduce_solution(Solution(reduction.instance()));
    EXPECT_EQ(contents(solution), (std::vector<BinContent>{{3, {0}}, {1, {1, 1}}, {2, {2, 3}}, {1, {1}}}));
    EXPECT_TRUE(solution.feasible());
    EXPECT_EQ(solution.number_of_bins(), 7);
}

TEST(OneDimensionalReduction, AnEndedTimerLeavesThePairwiseRulesUndone)
{
    // Pairs (5 + 5, 4 + 6), dominant bins and identical types, none applied after the end.
    const Instance instance =
        make_instance(Objective::BinPacking, {{10, 10}}, {{5, 3}, {4, 2}, {6, 2}, {4, 1}});
    ReductionParameters parameters;
    parameters.fix_full_bin_item_types = false;
    // The timer is given the address of this flag, so it must stay alive while the reduction uses
    // the parameters. It is already true when the reduction starts.
    const std::atomic<bool> ended = true;
    parameters.timer.add_end_boolean(&ended);
    const Reduction reduction(instance, parameters);
    EXPECT_EQ(reduction.number_of_fixed_bins(), 0);
    // Types 1 and 3 both have length 4 and would be merged otherwise; four types show that this
    // rule was skipped as well.
    EXPECT_EQ(reduction.instance().number_of_item_types(), 4);
}

TEST(OneDimensionalReduction, TheAttainableBinLengthDecidesBetweenPairAndDominantBin)
{
    // The lengths 4 and 3 can add up to 7 at most, so 7 is the attainable length of a bin of 10.
    // Measured against 7 the two items fill a bin exactly and become a pair.
    const Instance instance = make_instance(Objective::BinPacking, {{10, 5}}, {{4}, {3}});
    const Reduction attainable(instance, ReductionParameters());
    ASSERT_EQ(attainable.pairs().size(), 1U);
    EXPECT_EQ(attainable.pairs()[0].first, 0);
    EXPECT_EQ(attainable.pairs()[0].second, 1);
    EXPECT_TRUE(attainable.patterns().empty());

    ReductionParameters parameters;
    // Measured against the full length of 10, 4 + 3 leaves 3 units free and is no pair. The same
    // two items are then reserved as a dominant bin, still one fixed bin.
    parameters.use_attainable_bin_length = false;
    const Reduction plain(instance, parameters);
    EXPECT_TRUE(plain.pairs().empty());
    ASSERT_EQ(plain.patterns().size(), 1U);
    EXPECT_EQ(plain.patterns()[0].item_type_ids, (std::vector<ItemTypeId>{0, 1}));
    EXPECT_EQ(plain.number_of_fixed_bins(), 1);
}

TEST(OneDimensionalReduction, NegativeProfitsKeepOnlyTheirMandatoryCopies)
{
    for (const auto& [copies_min, kept] : {std::pair{0, 0}, std::pair{2, 2}}) {
        // Type 1 has five copies at a profit of -1. With no mandatory copies it disappears; with
        // two, exactly those two stay and the other three are cut.
        const Instance instance = make_instance(Objective::Knapsack, {{10, 2}},
                                                {{3, 2, 4}, {2, 5, -1, copies_min}});
        const Reduction reduction(instance, ReductionParameters());
        if (kept == 0) {
            EXPECT_EQ(reduction.instance().number_of_item_types(), 1);
            // There is no item type 1 to look at in this case.
            continue;
        }
        ASSERT_EQ(reduction.instance().number_of_item_types(), 2);
        EXPECT_EQ(reduction.instance().item_type(1).copies, kept);
        EXPECT_EQ(reduction.instance().item_type(1).copies_min, kept);
    }

    // A plain knapsack (one bin) is only subject to this rule: identical item types stay.
    const Instance plain = make_instance(Objective::Knapsack, {{10, 1}}, {{3, 2, 4}, {3, 2, 4}, {2, 1, -1}});
    const Reduction reduction(plain, ReductionParameters());
    EXPECT_EQ(reduction.instance().number_of_item_types(), 2);
}

TEST(OneDimensionalReduction, MergedItemTypesMapBackLastSourceFirst)
{
    // Type 3 merges into type 0: sources (0, 2 copies) then (3, 5 copies).
    const Instance instance = make_instance(Objective::BinPacking, {{10, 10}}, {{3, 2}, {4}, {5}, {3, 5}});
    const Reduction reduction(instance, only(true, false));
    // Fatal checks, because the lines below index into these containers.
    ASSERT_EQ(reduction.instance().number_of_item_types(), 3);
    ASSERT_EQ(reduction.item_type_sources()[0].size(), 2U);
    EXPECT_EQ(reduction.item_type_sources()[0][1].item_type_id, 3);
    // The copies of the sources add up: 2 + 5 = 7.
    EXPECT_EQ(reduction.instance().item_type(0).copies, 7);

    // Two bins of three: the first all from the last source, the second runs it out.
    SolutionBuilder builder(reduction.instance());
    // Six items are placed. The five copies of type 3 go first, three in one bin and two in the
    // next, and the sixth item falls to type 0.
    for (int bin = 0; bin < 2; ++bin) {
        const BinPos bin_pos = builder.add_bin(0, 1);
        for (int item = 0; item < 3; ++item)
            builder.add_item(bin_pos, 0);
    }
    EXPECT_EQ(contents(reduction.unreduce_solution(builder.build())),
              (std::vector<BinContent>{{1, {3, 3, 3}}, {1, {3, 3, 0}}}));

    // Three copies of a bin of two: two copies while the last source lasts, then one by one.
    SolutionBuilder copies(reduction.instance());
    // Each copy of this bin needs two items. Five copies of type 3 serve two whole copies and
    // leave one item over, so the third copy mixes types and has to be split off as a bin of its
    // own.
    const BinPos bin_pos = copies.add_bin(0, 3);
    copies.add_item(bin_pos, 0);
    copies.add_item(bin_pos, 0);
    EXPECT_EQ(contents(reduction.unreduce_solution(copies.build())),
              (std::vector<BinContent>{{2, {3, 3}}, {1, {3, 0}}}));
}

TEST(OneDimensionalReduction, SingleItemsTakeTheSpaceNoOtherItemCanUse)
{
    // Beside the 5, 2 units remain of the 7 that bins can hold, and nothing that short exists.
    const Instance instance = make_instance(Objective::BinPacking, {{10, 2}}, {{7}, {5}});
    // 7 + 5 = 12 exceeds 10, so each item is alone in its bin and 7 is the longest filling. The 5
    // can grow by 7 - 5 = 2 without excluding anything. Merging is off, so two types of length 7
    // remain.
    EXPECT_EQ(lengths(Reduction(instance, only(false, true)).instance()), (std::vector<Length>{7, 7}));
    // The control: with both rules off the lengths come back unchanged.
    EXPECT_EQ(lengths(Reduction(instance, only(false, false)).instance()), (std::vector<Length>{7, 5}));
}

TEST(OneDimensionalReduction, DominatedBinTypesAreDropped)
{
    // A bin of 8 costing 6 is dominated by one of 10 costing 5 with enough copies.
    InstanceBuilder builder;
    builder.set_objective(Objective::VariableSizedBinPacking);
    for (const auto& [length, cost, copies] : {std::tuple{8, 6, 3}, std::tuple{10, 5, 10}}) {
        const BinTypeId id = builder.add_bin_type(length);
        builder.set_bin_type_cost(id, cost);
        builder.set_bin_type_copies(id, copies);
    }
    // Two items of 4 and one of 3 make three items, so the ten copies of the longer bin are enough
    // even with one item in each.
    builder.set_item_type_copies(builder.add_item_type(4), 2);
    builder.add_item_type(3);
    const Instance instance = builder.build();
    const Reduction reduction(instance, ReductionParameters());
    // Maps reduced bin type ids to original ones: the reduced type 0 is the original type 1.
    EXPECT_EQ(reduction.bin_type_ids(), (std::vector<BinTypeId>{1}));
    EXPECT_EQ(reduction.instance().number_of_bin_types(), 1);
}

TEST(OneDimensionalReduction, ReservationsThatTakeEveryBinProveInfeasibility)
{
    // The two items of 10 reserve both bins, and the item of 3 is left without one.
    const Instance instance = make_instance(Objective::BinPacking, {{10, 2}}, {{10, 2}, {3}});
    EXPECT_TRUE(Reduction(instance, ReductionParameters()).infeasible());
}

}  // namespace
}  // namespace packing::onedimensional
