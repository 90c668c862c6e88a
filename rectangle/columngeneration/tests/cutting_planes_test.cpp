/*
 * Checks single cutting-plane rounds on hand-built data, then whole runs on a cutting-stock model.
 * The fixture sets up a relaxation solution whose cut activity and value are chosen freely; a test
 * fills the cut lists, calls the routine and reads back the lists and counters. The last test lets
 * column generation drive the rounds itself, with a separator that rounds up the number of rolls.
 */
#include "rectangle/columngeneration/detail/cutting_planes.hpp"

#include "cutting_stock.hpp"
#include "rectangle/columngeneration/column_generation.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace columngeneration {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every cut counts the value of column "a"; column "b" carries the objective.
class CountingPricing : public PricingSolver {
public:
    PricingOutput solve_pricing(bool, const ColumnValues&, const BranchingDecisions&, const ColumnIdentitySet&,
                                const std::vector<double>&, const CutDuals&, PricingType) override
    {
        return {};
    }
    // Hands out the same list at each call; the counter tells a round that separated from one that
    // used waiting candidates.
    std::vector<CutPtr> separate_cuts(const Solution&) override
    {
        ++number_of_separations;
        return separated;
    }
    double coefficient(const CutPtr&, const ColumnPtr& column) override { return column->name == "a" ? 1.0 : 0.0; }

    std::vector<CutPtr> separated;
    int number_of_separations = 0;
};

// With no upper limit, only the lower side can be violated, by the lower bound minus the activity.
CutPtr cut_at_least(double lower_bound)
{
    auto cut = std::make_shared<Cut>();
    cut->lower_bound = lower_bound;
    cut->upper_bound = kInf;
    return cut;
}

ColumnPtr named(const std::string& name, double objective)
{
    auto column = std::make_shared<Column>();
    column->name = name;
    column->objective_coefficient = objective;
    return column;
}

// The data of a minimising call whose relaxation has cut activity `activity` and value `value`.
struct Fixture {
    Fixture(double activity, double value)
    {
        model.rows = {Row{"r", -kInf, kInf, 0, 1, 0}};
        auto owned = std::make_unique<CountingPricing>();
        // The model takes ownership on the next line, so the pointer is fetched before the move.
        // It stays valid while the model keeps this solver.
        pricing = owned.get();
        model.pricing_solver = std::move(owned);
        parameters.verbosity_level = 0;
        output.relaxation_solution =
            SolutionBuilder(model).add_column(named("a", 0), activity).add_column(named("b", 1), value).build();
    }

    // The order of these members matters: the output, the formatter and the data are built from
    // the ones above them. All are constructed before the constructor's body runs, so they first
    // see a model without rows or pricing solver.
    Model model;
    CountingPricing* pricing = nullptr;
    ColumnGenerationParameters parameters;
    ColumnGenerationOutput output{model};
    AlgorithmFormatter formatter{model, parameters, output};
    detail::ColumnGenerationData data{model, parameters, output, formatter};
};

TEST(ColumnGenerationCuttingPlanes, AddsTheMostViolatedCutAndKeepsTheOthersWaiting)
{
    // At activity 5 the bound 4 is satisfied, 6 is violated by 1 and both 7s by 2. Of the two
    // equal violations, the one that comes first in the list must win.
    Fixture fixture(5, 100);
    const CutPtr satisfied = cut_at_least(4);
    const CutPtr first = cut_at_least(7);
    const CutPtr tied = cut_at_least(7);
    const CutPtr smaller = cut_at_least(6);
    fixture.pricing->separated = {satisfied, smaller, first, tied};
    ASSERT_TRUE(detail::add_violated_cut(fixture.data));
    ASSERT_EQ(fixture.data.lp_cuts.size(), 1u);
    EXPECT_EQ(fixture.data.lp_cuts[0].cut, first);
    EXPECT_EQ(fixture.data.lp_cuts[0].recorded_value, 100);
    // The satisfied cut is dropped, but the chosen one stays in the list beside the waiting ones.
    // The next round therefore has to pass over it, although the unchanged solution still violates
    // it by 2.
    EXPECT_EQ(fixture.data.candidate_cuts, (std::vector<CutPtr>{smaller, first, tied}));
    EXPECT_EQ(fixture.output.number_of_cutting_plane_iterations, 1);

    // The next round takes the waiting candidate without separating again.
    ASSERT_TRUE(detail::add_violated_cut(fixture.data));
    EXPECT_EQ(fixture.pricing->number_of_separations, 1);
    EXPECT_EQ(fixture.data.lp_cuts.back().cut, tied);
}

TEST(ColumnGenerationCuttingPlanes, SatisfiedSeparationEndsTheRounds)
{
    Fixture fixture(5, 100);
    fixture.data.candidate_cuts = {cut_at_least(5.0005)};  // within the tolerance
    // The waiting candidate is violated by only 0.0005, so it is discarded and one separation
    // follows. Neither new cut is violated at activity 5, so the round adds nothing and is not
    // counted.
    fixture.pricing->separated = {cut_at_least(5), cut_at_least(3)};
    EXPECT_FALSE(detail::add_violated_cut(fixture.data));
    EXPECT_EQ(fixture.pricing->number_of_separations, 1);
    EXPECT_TRUE(fixture.data.candidate_cuts.empty());
    EXPECT_EQ(fixture.output.number_of_cutting_plane_iterations, 0);
}

TEST(ColumnGenerationCuttingPlanes, SlackCutsLeaveUnlessTheValueBarelyMoved)
{
    struct Case {
        double value;
        bool slack_added_cut_kept;
    };
    // The added cut was recorded at value 100. A rise of 1.000001 still keeps it when slack, a
    // rise of 1.00001 removes it, and a fall of 1 keeps it.
    for (const Case& test_case : {Case{101.000001, true}, Case{101.00001, false}, Case{99, true}}) {
        Fixture fixture(5, test_case.value);
        const CutPtr initial_slack = cut_at_least(1);
        const CutPtr initial_tight = cut_at_least(5);
        const CutPtr added_slack = cut_at_least(2);
        // A recorded value of minus infinity makes the rise infinite for the initial cuts, so the
        // slack one leaves at each of the tested values. The tight one has activity 5 equal to its
        // bound and stays.
        fixture.data.lp_cuts = {{initial_slack, -kInf}, {initial_tight, -kInf}, {added_slack, 100}};
        fixture.pricing->separated = {cut_at_least(8)};
        ASSERT_TRUE(detail::add_violated_cut(fixture.data));
        std::vector<CutPtr> cuts;
        for (const detail::LpCut& lp_cut : fixture.data.lp_cuts)
            cuts.push_back(lp_cut.cut);
        std::vector<CutPtr> expected{initial_tight};
        if (test_case.slack_added_cut_kept)
            expected.push_back(added_slack);
        // The new cut, violated by 3, goes behind the cuts that were kept, whose order does not
        // change.
        expected.push_back(fixture.pricing->separated[0]);
        EXPECT_EQ(cuts, expected) << test_case.value;
    }
}

TEST(ColumnGenerationCuttingPlanes, ResidualBoundsSubtractTheFixedColumns)
{
    Fixture fixture(0, 0);
    // The cut counts only "a", so the fixed columns use 2 + 0.5 = 2.5 of it and "b" uses nothing.
    // The bounds 1 and 4 become -1.5 and 1.5, which doubles hold exactly, so plain equality works.
    fixture.parameters.fixed_columns = {{named("a", 0), 2.0}, {named("b", 3), 1.0}, {named("a", 0), 0.5}};
    auto cut = std::make_shared<Cut>();
    cut->lower_bound = 1;
    cut->upper_bound = 4;
    fixture.data.lp_cuts = {{cut, -kInf}};
    detail::compute_cut_residual_bounds(fixture.data);
    EXPECT_EQ(fixture.data.cut_lower_bounds, std::vector<double>{-1.5});
    EXPECT_EQ(fixture.data.cut_upper_bounds, std::vector<double>{1.5});
}

// Cutting stock with the cut "at least 453 rolls", which its integer solutions satisfy: the
// relaxation rises from 452.25 to 453 and the cut stays in the final master. That master is no
// better than the relaxation before the cut, so it is not priced and the bound stays.
TEST(ColumnGenerationCuttingPlanes, RoundsStrengthenTheCuttingStockRelaxation)
{
    const Model model = testing::cutting_stock_model(testing::gilmore_gomory());
    testing::KnapsackPricing& pricing = testing::pricing_of(model);
    pricing.separator = [](const Solution& solution) {
        auto cut = std::make_shared<testing::LinearCut>();
        double rolls = 0;
        for (const auto& [column, value] : solution.columns())
            rolls += value;
        // The first solution gives ceil(452.25 - 1e-6) = 453. Once the cut holds, the sum is about
        // 453, and the small subtraction keeps rounding noise just above 453 from asking for 454
        // rolls.
        cut->lower_bound = std::ceil(rolls - 1e-6);
        cut->upper_bound = kInf;
        cut->per_roll = 1;
        // One weight per item type is required even when all are zero, because pricing and the
        // coefficient read an entry for each item.
        cut->per_piece = {0, 0, 0, 0};
        return std::vector<CutPtr>{cut};
    };
    ColumnGenerationParameters parameters;
    parameters.verbosity_level = 0;
    parameters.linear_programming_solver = SolverName::Highs;
    parameters.cutting_planes = ActivationMode::Always;
    std::vector<std::int64_t> rounds;
    int pricings_before_round_1 = -1;
    parameters.cutting_plane_callback = [&](std::int64_t round) {
        rounds.push_back(round);
        // Remembers how many pricing calls had been made when the round was reported; an equal
        // count after the run proves that none followed.
        pricings_before_round_1 = pricing.number_of_calls;
    };
    const ColumnGenerationOutput output = column_generation(model, parameters);
    EXPECT_NEAR(output.relaxation_solution_value, 453, 1e-6);
    EXPECT_NEAR(output.bound, 452.25, 1e-6);
    EXPECT_EQ(pricing.number_of_calls, pricings_before_round_1);
    EXPECT_EQ(output.number_of_cutting_plane_iterations, 1);
    EXPECT_EQ(rounds, std::vector<std::int64_t>{1});
    ASSERT_EQ(output.cuts.size(), 1u);
    EXPECT_EQ(output.cuts[0]->lower_bound, 453);
    // The first separation yields the cut; the second returns 453 again, which the new solution
    // satisfies, and so ends the rounds.
    EXPECT_EQ(pricing.number_of_separations, 2);

    // No round once the limit of cutting-plane iterations is 0.
    const Model limited = testing::cutting_stock_model(testing::gilmore_gomory());
    // The separator captures nothing, so its copy works for the second model too. Cutting planes
    // are still set to Always here, so only the limit of 0 can prevent the separation.
    testing::pricing_of(limited).separator = pricing.separator;
    parameters.maximum_number_of_cutting_plane_iterations = 0;
    const ColumnGenerationOutput unseparated = column_generation(limited, parameters);
    EXPECT_NEAR(unseparated.bound, 452.25, 1e-6);
    EXPECT_EQ(testing::pricing_of(limited).number_of_separations, 0);
}

}  // namespace
}  // namespace columngeneration
