#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/optimizer/benders_jobs.hpp"
#include "rectangle/optimizer/column_generation_heuristic.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

OptimizeParameters silent_optimizer(OptimizationMode mode)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 60;
    parameters.optimization_mode = mode;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    return parameters;
}

// The pricing knapsacks solved as the optimiser's job solves them.
Output solve_knapsack(const Instance& knapsack, columngeneration::PricingSolver::PricingType)
{
    return optimize(knapsack, silent_optimizer(OptimizationMode::NotAnytimeSequential));
}

ColumnGenerationHeuristicParameters silent_heuristic()
{
    ColumnGenerationHeuristicParameters parameters;
    parameters.verbosity_level = 0;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.timer.time_limit = 60;
    return parameters;
}

// Four 5 x 5 squares fill one 10 x 10 bin, two 10 x 5 strips another, and a 6 x 6 square with
// two 4 x 10 strips ... the third: 3 bins, no less (area 300).
constexpr const char* kThreeFullBins = R"({"objective": "bin-packing",
    "bin_types": [{"x": 10, "y": 10, "copies": 6}],
    "item_types": [{"x": 5, "y": 5, "copies": 4}, {"x": 10, "y": 5, "copies": 2},
                   {"x": 6, "y": 10, "copies": 1}, {"x": 4, "y": 10, "copies": 1}]})";

TEST(RectangleColumnGenerationHeuristic, BinPackingSolvesFeasibilityProblemsFromTheBound)
{
    const Instance instance = read_instance(kThreeFullBins);
    std::string comment;
    ColumnGenerationHeuristicParameters parameters = silent_heuristic();
    parameters.new_solution_callback = [&comment](const Output& output) {
        comment = output.solution_pool.best_comment();
    };
    const Output output = column_generation_heuristic(instance, solve_knapsack, parameters, 2);
    const Solution& best = output.solution_pool.best();
    ASSERT_TRUE(best.feasible());
    EXPECT_EQ(best.number_of_bins(), 3);
    // Two bins were tried first (and found infeasible), then three.
    EXPECT_EQ(comment, "SF 1");
}

TEST(RectangleColumnGenerationHeuristic, KnapsackSearchesTheMasterProblem)
{
    // Two 10 x 10 bins; the 8 x 8 squares are worth most, but only one fits a bin, and the two
    // 10 x 2 strips fill what they leave.
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10, "copies": 2}],
        "item_types": [{"x": 8, "y": 8, "profit": 100, "copies": 3}, {"x": 10, "y": 2, "profit": 15, "copies": 2},
                       {"x": 2, "y": 2, "profit": 1, "copies": 20}]})");
    std::string comment;
    ColumnGenerationHeuristicParameters parameters = silent_heuristic();
    parameters.new_solution_callback = [&comment](const Output& output) {
        comment = output.solution_pool.best_comment();
    };
    const Output output = column_generation_heuristic(instance, solve_knapsack, parameters, 0);
    const Solution& best = output.solution_pool.best();
    ASSERT_TRUE(best.feasible());
    // Each bin: one 8 x 8 (100), one 10 x 2 strip (15) and four 2 x 2 squares (4).
    EXPECT_DOUBLE_EQ(best.profit(), 238);
    EXPECT_EQ(comment.rfind("n ", 0), 0U) << comment;
    EXPECT_GE(output.knapsack_bound, 238 - 1e-6);
}

TEST(RectangleColumnGenerationHeuristic, TheOptimiserRunsItAsAJob)
{
    const Instance instance = read_instance(kThreeFullBins);
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 60;
    parameters.use_column_generation = true;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    const Output output = optimize(instance, parameters);
    ASSERT_TRUE(output.solution_pool.best().feasible());
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 3);
    EXPECT_EQ(output.solution_pool.best_comment().rfind("CG ", 0), 0U) << output.solution_pool.best_comment();
}

// What the Benders decompositions of a run were asked and proved.
struct BendersRuns {
    std::mutex mutex;
    std::vector<std::string> instances;
    std::vector<double> knapsack_bounds;
};

// The engine's algorithms with a Benders decomposition that records its runs.
AlgorithmWrappers recording_benders(BendersRuns& runs)
{
    AlgorithmWrappers algorithms = engine_algorithm_wrappers();
    algorithms.benders_decomposition = [&runs](const Instance& instance, const OptimizeParameters& parameters,
                                               AlgorithmFormatter& formatter) {
        const BendersDecompositionOutput output =
            benders_decomposition(instance, benders_decomposition_job_parameters(parameters, formatter));
        std::lock_guard lock(runs.mutex);
        std::ostringstream name;
        name << instance.objective() << " in " << instance.number_of_bins() << " bin";
        runs.instances.push_back(name.str());
        runs.knapsack_bounds.push_back(output.knapsack_bound);
    };
    return algorithms;
}

TEST(RectangleColumnGenerationHeuristic, ItsDualPricingRunsTheBendersDecomposition)
{
    // The bounds say 3 bins; the feasibility sequence's master for 3 bins keeps artificial
    // columns, so the column generation asks for dual pricings, whose knapsacks the optimiser
    // solves with the Benders decomposition of the caller's algorithms.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 6}],
        "item_types": [{"x": 7, "y": 4, "copies": 3, "oriented": true}, {"x": 4, "y": 7, "copies": 3, "oriented": true},
                       {"x": 3, "y": 3, "copies": 3, "oriented": true}]})");
    OptimizeParameters parameters = silent_optimizer(OptimizationMode::NotAnytimeSequential);
    parameters.use_column_generation = true;
    BendersRuns runs;
    // The decompositions and their solvers print nothing: the engine's answer stays one line.
    ::testing::internal::CaptureStdout();
    const Output output = optimize(instance, parameters, recording_benders(runs));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(output.solution_pool.best().feasible());
    ASSERT_FALSE(runs.instances.empty());
    for (const std::string& run : runs.instances)
        EXPECT_EQ(run, "Knapsack in 1 bin");
}

TEST(RectangleColumnGenerationHeuristic, APricingKnapsackTakesTheBoundOfTheBendersDecomposition)
{
    // The pricing's optimiser call (not anytime, the Benders decomposition switched on), here
    // with no other algorithm: its bound is the decomposition's, below the cheap bounds.
    const Instance knapsack = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 6, "y": 5, "profit": 31, "copies": 4, "oriented": true},
                       {"x": 5, "y": 6, "profit": 30, "copies": 4, "oriented": true},
                       {"x": 3, "y": 4, "profit": 13, "copies": 4, "oriented": true}]})");
    OptimizeParameters parameters = silent_optimizer(OptimizationMode::NotAnytimeDeterministic);
    const Output cheap = optimize(knapsack, parameters, AlgorithmWrappers{});

    parameters.use_benders_decomposition = true;
    BendersRuns runs;
    AlgorithmWrappers only_benders;
    only_benders.benders_decomposition = recording_benders(runs).benders_decomposition;
    const Output output = optimize(knapsack, parameters, only_benders);
    ASSERT_EQ(runs.knapsack_bounds.size(), 1U);
    EXPECT_DOUBLE_EQ(output.knapsack_bound, runs.knapsack_bounds[0]);
    EXPECT_LT(output.knapsack_bound, cheap.knapsack_bound);
    EXPECT_EQ(output.solution_pool.best_comment().rfind("BD ", 0), 0U);
}

}  // namespace
}  // namespace packing::rectangle
