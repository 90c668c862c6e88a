/*
 * Checks two halves of column generation for packing: how dual values, fixed columns, tabu columns
 * and cut duals turn into a knapsack instance and its answer into columns, and which subset-row
 * cuts a fractional solution yields. The pricing tests describe their input in a Call and pass it
 * to price(), where a callback stands in for the knapsack search, storing the instance it receives
 * and returning a preset bound. The cut tests write bins as lists of item types with values, which
 * Master turns into a relaxation solution. Both halves share make_column() and the row layout, bin
 * type in row 0 and item type j in row 1 + j.
 */
#include "rectangle/algorithms/column_generation_pricing.hpp"
#include "rectangle/columngeneration/model.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/solution/solution_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace packing::rectangle {
namespace {

using Pricing = ColumnGenerationPricingSolver<Instance, InstanceBuilder, Solution, Output>;
using PricingType = columngeneration::PricingSolver::PricingType;
using columngeneration::ColumnPtr;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Bin 10 x 10 (2 copies, cost 4); item types 0: 5 x 10 (1 copy), 1: 5 x 5 (3 copies),
// 2: 2 x 2 (1 copy).
Instance three_item_types(Objective objective = Objective::BinPacking)
{
    // The numbers are picked so that scaling shows: the bin cost 4 becomes 2 in a column, and a
    // profit of 8 goes with a dual factor of 4. Each item type has its own width or number of
    // copies, so a test can tell from these which types the knapsack kept after its ids were
    // renumbered.
    InstanceBuilder builder;
    builder.set_objective(objective);
    const BinTypeId bin = builder.add_bin_type(10, 10);
    builder.set_bin_type_copies(bin, 2);
    builder.set_bin_type_cost(bin, 4);
    for (const auto& [x, y, copies] : {std::tuple{5, 10, 1}, std::tuple{5, 5, 3}, std::tuple{2, 2, 1}}) {
        const ItemTypeId item = builder.add_item_type(x, y, false);
        builder.set_item_type_copies(item, copies);
        builder.set_item_type_profit(item, 8);
    }
    return builder.build();
}

// A pricing callback that records each knapsack instance and answers a fixed bound and, when
// asked, the bin holding every item of the knapsack instance side by side.
struct RecordingCallback {
    // Pointers, because the solver receives its own callback object: what is recorded must land in
    // vectors that price() can still read afterwards. They have to outlive each call of the
    // callback.
    std::vector<Instance>* instances;
    std::vector<PricingType>* types;
    double knapsack_bound;
    bool answer_full_bin;

    Output operator()(const Instance& knapsack, PricingType type) const
    {
        instances->push_back(knapsack);
        types->push_back(type);
        Output output(knapsack);
        // The bound is set by hand and is independent of the bin added below, so a test can state
        // a bound that no solution in the pool supports.
        output.knapsack_bound = knapsack_bound;
        if (answer_full_bin) {
            SolutionBuilder builder(knapsack);
            const BinPos bin = builder.add_bin(0, 1);
            Length x = 0;
            for (ItemTypeId item = 0; item < knapsack.number_of_item_types(); ++item) {
                // One copy per item type, with no check against the bin width. All three types
                // would need 5 + 5 + 2 = 12 of 10, so a test that asks for the full bin must give
                // one of them a dual that keeps it out, as {0, 1, -1, 1} does: 5 + 2 = 7.
                builder.add_item(bin, item, {x, 0}, false);
                x += knapsack.item_type(item).rect.x;
            }
            output.solution_pool.add(builder.build(), "");
        }
        return output;
    }
};

// What one pricing run leaves behind. The callback appends to both vectors at each call, so
// instances[i] and types[i] belong together, and empty vectors mean that no knapsack was solved.
struct PricingRun {
    std::vector<Instance> instances;
    std::vector<PricingType> types;
    columngeneration::PricingSolver::PricingOutput result;
};

// The input of price(). The defaults let a test name just the fields it varies; designated
// initialisers must follow the order of declaration, so a new field in the middle is harmless but
// a reordering breaks the callers. The duals have one entry per row, here 1 + 3.
struct Call {
    std::vector<double> duals;
    columngeneration::ColumnValues fixed_columns = {};
    columngeneration::ColumnIdentitySet tabu = {};
    columngeneration::CutDuals cut_duals = {};
    double knapsack_bound = 1;
    bool answer_full_bin = false;
    bool objective_ignored = false;
};

PricingRun price(const Instance& instance, const Output& output, const Call& call)
{
    PricingRun run;
    // The callback gets the addresses of run's vectors, so run has to be declared before the
    // solver and stay in place until solve_pricing() has returned. The last argument is true here,
    // while the test with the empty callback passes false and expects has_cuts() to be false.
    Pricing pricing(instance, output,
                    RecordingCallback{&run.instances, &run.types, call.knapsack_bound, call.answer_full_bin}, true);
    run.result = pricing.solve_pricing(call.objective_ignored, call.fixed_columns, {}, call.tabu, call.duals,
                                       call.cut_duals, PricingType::Dual);
    return run;
}

// Elements are pairs of row and coefficient: {{0, 1.0}, {2, 2.0}} is a bin of type 0 with two
// copies of item type 1. The remaining fields keep their defaults, as the tests here do not depend
// on them.
ColumnPtr make_column(std::vector<std::pair<std::int64_t, double>> elements)
{
    auto column = std::make_shared<columngeneration::Column>();
    column->upper_bound = kInfinity;
    column->elements = std::move(elements);
    return column;
}

// The payload is stored without its type, so the name is what tells a reader that it may be cast
// to SubsetRowCutExtra. Passing another name with the same payload therefore checks that the
// pricing looks at the name first. The ids must be increasing and distinct.
columngeneration::CutPtr subset_row_cut(std::vector<ItemTypeId> items, std::string name = kSubsetRowCutName)
{
    auto cut = std::make_shared<columngeneration::Cut>();
    cut->name = std::move(name);
    cut->extra = std::make_shared<SubsetRowCutExtra>(SubsetRowCutExtra{std::move(items)});
    return cut;
}

// Under bin packing an item's knapsack profit is its dual. Item type 1 would have profit -1 and is
// left out, so item type 2 moves up to id 1 of the knapsack, which the width 2 confirms. The bin
// may stay unused (copies_min 0), since adding no bin is a valid answer.
TEST(ColumnGenerationPricing, KnapsackOffersOneOptionalBinAndTheItemsWorthSomething)
{
    const Instance instance = three_item_types();
    const Output output(instance);
    // Rows: bin type 0, then item types 0, 1, 2. Item type 1 has a negative dual.
    const PricingRun run = price(instance, output, {.duals = {0.5, 0.75, -1, 0.25}});

    ASSERT_EQ(run.instances.size(), 1U);
    const Instance& knapsack = run.instances.front();
    EXPECT_EQ(knapsack.objective(), Objective::Knapsack);
    EXPECT_EQ(knapsack.bin_type(0).copies, 1);
    EXPECT_EQ(knapsack.bin_type(0).copies_min, 0);
    ASSERT_EQ(knapsack.number_of_item_types(), 2);
    EXPECT_EQ(knapsack.item_type(0).rect.x, 5);
    EXPECT_DOUBLE_EQ(knapsack.item_type(0).profit, 0.75);
    EXPECT_EQ(knapsack.item_type(1).rect.x, 2);
    EXPECT_DOUBLE_EQ(knapsack.item_type(1).profit, 0.25);
    EXPECT_EQ(run.types.front(), PricingType::Dual);
}

// A fixed column consumes value times coefficient of each row it touches. At value 1, row 2 loses
// 2 of its 3 copies and 1 remains; at value 2 the two bins are gone, and the 4 squares asked for
// exceed the 3 that exist. No callback call then happens, and the overcost is 0 because no further
// bin could improve anything.
TEST(ColumnGenerationPricing, FixedColumnsTakeBinsAndCopies)
{
    const Instance instance = three_item_types();
    const Output output(instance);
    const std::vector<double> duals = {0, 1, 1, 1};
    // Value 0.49 counts for nothing: every copy is still offered.
    const ColumnPtr two_squares = make_column({{0, 1.0}, {2, 2.0}});
    PricingRun run = price(instance, output, {.duals = duals, .fixed_columns = {{two_squares, 0.49}}});
    ASSERT_EQ(run.instances.size(), 1U);
    EXPECT_EQ(run.instances.front().item_type(1).copies, 3);

    // Value 1: one bin used, two of the three squares covered.
    run = price(instance, output, {.duals = duals, .fixed_columns = {{two_squares, 1.0}}});
    ASSERT_EQ(run.instances.size(), 1U);
    EXPECT_EQ(run.instances.front().item_type(1).copies, 1);

    // Both bins used: the bin type is not priced at all.
    run = price(instance, output, {.duals = duals, .fixed_columns = {{two_squares, 2.0}}});
    EXPECT_TRUE(run.instances.empty());
    EXPECT_EQ(run.result.overcost, 0);
}

// With duals 1, 3 and 0.5 the profits are 8 - 4 = 4, 8 - 12 = -4 and 8 - 2 = 6, so the middle type
// drops out and the 6 belongs to item type 2. With the objective ignored, duals -1, 3 and 0.5 give
// 4, -12 and -2, which leaves item type 0 alone.
TEST(ColumnGenerationPricing, KnapsackProfitsUnderTheKnapsackObjective)
{
    const Instance instance = three_item_types(Objective::Knapsack);
    const Output output(instance);
    // Profit scale of a largest profit 8 is 4: profit 8 - 4 x dual, or -4 x dual when the
    // objective is ignored.
    PricingRun run = price(instance, output, {.duals = {0, 1, 3, 0.5}});
    ASSERT_EQ(run.instances.front().number_of_item_types(), 2);
    EXPECT_DOUBLE_EQ(run.instances.front().item_type(0).profit, 4);
    EXPECT_DOUBLE_EQ(run.instances.front().item_type(1).profit, 6);

    run = price(instance, output, {.duals = {0, -1, 3, 0.5}, .objective_ignored = true});
    ASSERT_EQ(run.instances.front().number_of_item_types(), 1);
    EXPECT_DOUBLE_EQ(run.instances.front().item_type(0).profit, 4);
}

// A bin pays the dual once it holds two members, so the resource has capacity 1 and each member
// consumes 1: two or three members exceed it, one does not. A set of one member can never reach
// coefficient 1 and yields no resource. Id 7 does not exist in the instance and is passed over, so
// {0, 1, 2, 7} behaves like {0, 1, 2}. The dual -2.5 turns into the positive penalty 2.5.
TEST(ColumnGenerationPricing, SubsetRowCutsBecomePenalisedResources)
{
    const Instance instance = three_item_types();
    const Output output(instance);
    const std::vector<double> duals = {0, 1, 1, 1};
    struct Case {
        std::vector<ItemTypeId> items;
        std::string name;
        std::vector<double> capacities;
    };
    // Item type 1 has 3 copies but is still a member here: membership is the caller's choice.
    for (const Case& test : {Case{{0}, kSubsetRowCutName, {}}, Case{{0, 2}, kSubsetRowCutName, {1}},
                             Case{{0, 1, 2}, kSubsetRowCutName, {1}}, Case{{0, 1, 2, 7}, kSubsetRowCutName, {1}},
                             Case{{0, 2}, "other", {}}}) {
        const PricingRun run =
            price(instance, output, {.duals = duals, .cut_duals = {{subset_row_cut(test.items, test.name), -2.5}}});
        const auto& resources = run.instances.front().bin_type(0).resources;
        ASSERT_EQ(resources.size(), test.capacities.size()) << test.items.size() << " " << test.name;
        for (std::size_t r = 0; r < resources.size(); ++r) {
            EXPECT_DOUBLE_EQ(resources[r].capacity, test.capacities[r]);
            EXPECT_TRUE(resources[r].penalize);
            EXPECT_DOUBLE_EQ(resources[r].penalty, 2.5);
            // The first copy consumes 1 and further copies 0, because the coefficient counts the
            // item types held and not their copies: three copies of item type 1 count once.
            for (const auto& consumption : resources[r].consumptions)
                EXPECT_EQ(consumption.schedule, (std::vector<double>{1.0, 0.0}));
        }
    }
}

// The capacity is one less than the copies in the tabu bin, 2 + 1 - 1 = 2, so a bin with two
// squares and the small item consumes 3 and is ruled out. A third square consumes 0, hence bins
// that contain the tabu bin and more are ruled out as well, while a bin missing any one of its
// copies still fits.
TEST(ColumnGenerationPricing, TabuBinsBecomeHardResources)
{
    const Instance instance = three_item_types();
    const Output output(instance);
    // Two squares and the small item: capacity 2, squares [1, 1, 0], small item [1, 0].
    const PricingRun run = price(instance, output,
                                 {.duals = {0, 1, 1, 1}, .tabu = {make_column({{0, 1.0}, {2, 2.0}, {3, 1.0}})}});
    const auto& resources = run.instances.front().bin_type(0).resources;
    ASSERT_EQ(resources.size(), 1U);
    EXPECT_DOUBLE_EQ(resources[0].capacity, 2);
    EXPECT_FALSE(resources[0].penalize);
    ASSERT_EQ(resources[0].consumptions.size(), 2U);
    EXPECT_EQ(resources[0].consumptions[0].schedule, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(resources[0].consumptions[1].schedule, (std::vector<double>{1, 0}));

    // A tabu bin whose items the knapsack does not offer adds nothing.
    const PricingRun other = price(instance, output, {.duals = {0, 1, -1, -1}, .tabu = {make_column({{0, 1.0}, {2, 2.0}})}});
    EXPECT_TRUE(other.instances.front().bin_type(0).resources.empty());
}

// The negative dual keeps item type 1 out, so the callback packs knapsack ids 0 and 1. The column
// must speak of the original ids again: rows 1 and 3, and a bin whose item copies are {1, 0, 1}.
// Without that translation the second item would land in row 2.
TEST(ColumnGenerationPricing, EveryBinFoundBecomesAColumn)
{
    const Instance instance = three_item_types();
    const Output output(instance);
    const PricingRun run = price(instance, output, {.duals = {0, 1, -1, 1}, .answer_full_bin = true});
    ASSERT_EQ(run.result.columns.size(), 1U);
    const columngeneration::Column& column = *run.result.columns.front();
    EXPECT_EQ(column.type, columngeneration::VariableType::Integer);
    EXPECT_EQ(column.lower_bound, 0);
    EXPECT_EQ(column.upper_bound, kInfinity);
    // Cost 4 over the cost scale 2.
    EXPECT_DOUBLE_EQ(column.objective_coefficient, 2);
    EXPECT_EQ(column.elements, (std::vector<std::pair<std::int64_t, double>>{{0, 1.0}, {1, 1.0}, {3, 1.0}}));
    const auto& bin = *static_cast<const Solution*>(column.extra.get());
    EXPECT_EQ(bin.number_of_bins(), 1);
    EXPECT_EQ(bin.item_copies(), (std::vector<ItemCount>{1, 0, 1}));
}

// The first case is 2 x (2 - 0.5 - 3) = -3. In the last one a bin has reduced cost of at least 2 -
// 0.5 - 0 = 1.5; using no further bin costs 0, so the bound is cut off there and does not become
// positive.
TEST(ColumnGenerationPricing, OvercostIsTheBinsTimesTheBestReducedCostBound)
{
    const Instance instance = three_item_types();
    Output output(instance);
    // Before a feasible solution: min(2 bins, 5 items) x (cost 2 - dual 0.5 - bound 3).
    PricingRun run = price(instance, output, {.duals = {0.5, 1, 1, 1}, .knapsack_bound = 3});
    EXPECT_DOUBLE_EQ(run.result.overcost, 2 * (2 - 0.5 - 3));
    // No knapsack bound proved: -inf.
    run = price(instance, output, {.duals = {0.5, 1, 1, 1}, .knapsack_bound = kInfinity});
    EXPECT_EQ(run.result.overcost, -kInfinity);
    // A bound that only raises the reduced cost above 0 leaves the bound at 0.
    run = price(instance, output, {.duals = {0.5, 1, 1, 1}, .knapsack_bound = 0});
    EXPECT_EQ(run.result.overcost, 0);
}

TEST(ColumnGenerationPricing, AnEmptyCallbackThrows)
{
    const Instance instance = three_item_types();
    const Output output(instance);
    // The braces make an empty callback, which the constructor accepts; the exception comes when
    // solve_pricing() calls it. The positive item duals and the absence of fixed columns matter,
    // as they make sure that there is a knapsack to solve.
    Pricing pricing(instance, output, {}, false);
    EXPECT_FALSE(pricing.has_cuts());
    EXPECT_THROW(pricing.solve_pricing(false, {}, {}, {}, {0, 1, 1, 1}, {}, PricingType::Ordinary),
                 std::bad_function_call);
}

// Separation over hand-made relaxation solutions of a master with one bin type.
struct Master {
    // The master of the hand-made solutions. The item type count comes from single_copy, so its
    // length must cover each id used in a bin.
    columngeneration::Model model;
    std::vector<bool> single_copy;

    explicit Master(std::vector<bool> single) : single_copy(std::move(single))
    {
        model.rows.resize(1 + single_copy.size());
    }

    columngeneration::Solution solution(const std::vector<std::pair<std::vector<ItemTypeId>, double>>& bins) const
    {
        columngeneration::SolutionBuilder builder(model);
        for (const auto& [items, value] : bins) {
            // Each bin uses row 0 once and the row of each listed item once. An id listed twice
            // would give two elements for one row, so the lists hold distinct ids.
            std::vector<std::pair<std::int64_t, double>> elements = {{0, 1.0}};
            for (const ItemTypeId item : items)
                elements.emplace_back(1 + item, 1.0);
            builder.add_column(make_column(elements), value);
        }
        return builder.build();
    }

    std::vector<columngeneration::CutPtr> cuts(const std::vector<std::pair<std::vector<ItemTypeId>, double>>& bins) const
    {
        // The 1 is the number of bin types and has to match the offset used in solution(), or rows
        // would be read as the wrong item types.
        return separate_subset_row_cuts(solution(bins), 1, single_copy);
    }
};

std::vector<ItemTypeId> members(const columngeneration::CutPtr& cut)
{
    // The cast holds for cuts from separate_subset_row_cuts() and subset_row_cut(), which carry
    // this payload.
    return static_cast<const SubsetRowCutExtra*>(cut->extra.get())->item_type_ids;
}

// Each bin holds two of the three items and has coefficient 1, so the sum is 3 x 0.5 = 1.5 against
// the bound floor(3 / 2) = 1.
TEST(SubsetRowCuts, ThreeBinsSharingThreeItemsPairwiseGiveOneCut)
{
    const Master master({true, true, true});
    const auto cuts = master.cuts({{{0, 1}, 0.5}, {{0, 2}, 0.5}, {{1, 2}, 0.5}});
    ASSERT_EQ(cuts.size(), 1U);
    EXPECT_EQ(cuts[0]->name, kSubsetRowCutName);
    EXPECT_EQ(cuts[0]->upper_bound, 1);
    EXPECT_EQ(members(cuts[0]), (std::vector<ItemTypeId>{0, 1, 2}));
}

// In the second case the bins at value 1 would add up to 2 over {0, 1, 2}, yet no cut results,
// because sets are built from pairs in fractional bins. In the third, two eligible item types
// remain, too few for a set of three.
TEST(SubsetRowCuts, NoCutWhereNothingIsViolated)
{
    // One bin type holding all three at 0.5 and 0.4: 0.9 - 1 is no violation.
    EXPECT_TRUE(Master({true, true, true}).cuts({{{0, 1, 2}, 0.5}, {{0, 1, 2}, 0.4}}).empty());
    // Integral values and values below 1e-6 are not fractional.
    EXPECT_TRUE(Master({true, true, true}).cuts({{{0, 1}, 1.0}, {{0, 2}, 1e-7}, {{1, 2}, 1.0}}).empty());
    // An item type with several copies never enters a cut.
    EXPECT_TRUE(Master({true, true, false}).cuts({{{0, 1}, 0.5}, {{0, 2}, 0.5}, {{1, 2}, 0.5}}).empty());
}

// A triple such as {0, 1, 2} contains two of the bins, 0.5 + 0.5 - 1 = 0, and {0, 1, 3} just one,
// which gives -0.5. A search that stopped at triples would find nothing here.
TEST(SubsetRowCuts, LargerSetsGrowFromHeavyPairsAndTheMostViolatedComesFirst)
{
    // Five items, every pair of consecutive ones (cyclically) shares a bin at 0.5: the set of
    // all five is violated by 5 x 0.5 - 2 = 0.5; each triple by at most 0.
    const Master master(std::vector<bool>(5, true));
    const auto cuts = master.cuts({{{0, 1}, 0.5}, {{1, 2}, 0.5}, {{2, 3}, 0.5}, {{3, 4}, 0.5}, {{0, 4}, 0.5}});
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(members(cuts.front()), (std::vector<ItemTypeId>{0, 1, 2, 3, 4}));
    EXPECT_EQ(cuts.front()->upper_bound, 2);
}

// The three cases have q = 1, 2 and 3. The 4 copies of item type 3 do not count because it is no
// member, and 2 and 5 copies of two members still count as two.
TEST(SubsetRowCuts, CoefficientIsHalfTheMembersHeld)
{
    const SubsetRowCutExtra cut{{0, 1, 2}};
    EXPECT_EQ(subset_row_coefficient(cut, {1, 0, 0, 4}), 0);
    EXPECT_EQ(subset_row_coefficient(cut, {2, 5, 0, 0}), 1);
    EXPECT_EQ(subset_row_coefficient(cut, {1, 1, 1, 0}), 1);
}

}  // namespace
}  // namespace packing::rectangle
