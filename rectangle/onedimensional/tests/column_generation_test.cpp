/*
 * Checks column generation at three depths: the linear relaxation of the master model, the
 * heuristic that turns columns into packings, and the step that rounds a master value up to a bin
 * bound. Both heuristic runs and the master model receive solve_knapsack as their pricing solver,
 * so the pricing problems go through optimize(). Master values are scaled by a power of two
 * derived from the bin cost, and the expected figures have to be converted back to bins before
 * they are compared.
 */
#include "rectangle/columngeneration/column_generation.hpp"
#include "rectangle/onedimensional/column_generation.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace packing::onedimensional {
namespace {

// The pricing knapsacks solved as the optimiser's column-generation job solves them.
Output solve_knapsack(const Instance& knapsack, columngeneration::PricingSolver::PricingType)
{
    // The pricing type is ignored, so knapsacks of different types are all solved with the same
    // settings.
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    return optimize(knapsack, parameters);
}

// Shared starting point for both heuristic tests. Each test takes its own copy and then adds a
// callback, and the cutting stock test also switches some strategies off.
ColumnGenerationParameters heuristic_parameters()
{
    ColumnGenerationParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = OptimizationMode::NotAnytime;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.timer.time_limit = 120;
    return parameters;
}

// Rolls of 100 cut into widths 45, 36, 31 and 14: the classic instance whose linear relaxation
// is 452.25 rolls.
Instance cutting_stock()
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    // The demands add up to 97 + 610 + 395 + 211 = 1313 items, so 2000 rolls are enough even with
    // one item per roll and the supply never constrains the result.
    builder.set_bin_type_copies(builder.add_bin_type(100), 2000);
    for (const auto& [width, demand] : {std::pair{45, 97}, std::pair{36, 610}, std::pair{31, 395}, std::pair{14, 211}})
        builder.set_item_type_copies(builder.add_item_type(width), demand);
    return builder.build();
}

TEST(OneDimensionalColumnGeneration, CuttingStockRelaxationAndBound)
{
    const Instance instance = cutting_stock();
    const Output output(instance);
    const columngeneration::Model model =
        column_generation_master_model<Instance, InstanceBuilder, Solution, Output>(instance, output, solve_knapsack, false);
    columngeneration::ColumnGenerationParameters parameters;
    parameters.verbosity_level = 0;
    parameters.linear_programming_solver = columngeneration::SolverName::Highs;
    // In master units 452.25 rolls are 452.25 * 100 / 64 = 706.640625; the check below undoes that
    // scaling.
    const columngeneration::ColumnGenerationOutput relaxation = columngeneration::column_generation(model, parameters);
    // Columns cost the roll's cost (its length) over the power of two 64.
    EXPECT_NEAR(relaxation.relaxation_solution_value * 64 / 100, 452.25, 1e-6);

    ColumnGenerationParameters heuristic = heuristic_parameters();
    heuristic.solve_bin_packing_as_feasibility = false;
    heuristic.internal_diving = columngeneration::ActivationMode::Never;
    heuristic.rounding_heuristic = columngeneration::ActivationMode::Never;
    std::vector<std::string> comments;
    // The callback stores copies of the comments in a local vector captured by reference, so the
    // vector must outlive the heuristic call.
    heuristic.new_solution_callback = [&comments](const Output& reported) {
        comments.push_back(reported.solution_pool.best_comment());
    };
    const Output result = column_generation_heuristic(instance, solve_knapsack, heuristic, 0);
    // A packing uses whole rolls, so 452.25 rounds up to 453. The packing found is only required
    // to respect that bound, not to reach it.
    EXPECT_EQ(result.bin_packing_bound, 453);
    ASSERT_TRUE(result.solution_pool.best().feasible());
    EXPECT_GE(result.solution_pool.best().number_of_bins(), 453);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(comments.back().rfind("n ", 0), 0U) << comments.back();
}

TEST(OneDimensionalColumnGeneration, AnAlmostIntegerBoundIsNotRaisedByOne)
{
    // A bin of cost 10 costs 10 / 8 in the master: 3.750625 there is 3.0005 bins.
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(10), 5);
    builder.add_item_type(4);
    const Instance instance = builder.build();
    Parameters parameters;
    parameters.verbosity_level = 0;
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    // Plain rounding up would turn 3.0005 into 4; the small excess is treated as numerical noise
    // and the bound stays at 3.
    report_column_generation_bound(instance, formatter, 3.750625);
    EXPECT_EQ(output.bin_packing_bound, 3);
    // Here 3.8 * 8 / 10 = 3.04 bins, an excess too large to be noise, so the bound of the same
    // output rises to 4.
    report_column_generation_bound(instance, formatter, 3.8);
    EXPECT_EQ(output.bin_packing_bound, 4);
}

TEST(OneDimensionalColumnGeneration, TheSearchOverBinsReportsTheFirstBinsInBinTypeOrder)
{
    // Three bins of 10, then five of 6; only the bins of 6 take the item of eligibility 1, so
    // the first two and three bins hold no packing, and the first four do.
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(10), 3);
    const BinTypeId six = builder.add_bin_type(6);
    builder.set_bin_type_copies(six, 5);
    builder.add_bin_type_eligibility(six, 1);
    builder.set_item_type_copies(builder.add_item_type(10), 2);
    // By length alone this item would fit in the third bin of 10. The eligibility is what forces
    // the search on to the first bin of 6.
    builder.set_item_type_eligibility(builder.add_item_type(6), 1);
    const Instance instance = builder.build();

    ColumnGenerationParameters heuristic = heuristic_parameters();
    std::vector<std::string> comments;
    heuristic.new_solution_callback = [&comments](const Output& reported) {
        comments.push_back(reported.solution_pool.best_comment());
    };
    const Output result = column_generation_heuristic(instance, solve_knapsack, heuristic, 2);
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(result.solution_pool.best_comment(), "SF 2");
    const Solution& best = result.solution_pool.best();
    EXPECT_TRUE(best.feasible());
    // Identical bins may be stored once with a copy count, so they are expanded to one entry per
    // bin before comparing.
    std::vector<std::pair<BinTypeId, std::size_t>> bins;
    for (const SolutionBin& bin : best.bins())
        for (BinCount copy = 0; copy < bin.copies; ++copy)
            bins.emplace_back(bin.bin_type_id, bin.items.size());
    // The third bin of 10 is listed although it is empty: bins are taken in type order, so
    // reaching the first bin of 6 means counting all three before it.
    EXPECT_EQ(bins, (std::vector<std::pair<BinTypeId, std::size_t>>{{0, 1}, {0, 1}, {0, 0}, {1, 1}}));
    EXPECT_EQ(result.bin_packing_bound, 4);
}

}  // namespace
}  // namespace packing::onedimensional
