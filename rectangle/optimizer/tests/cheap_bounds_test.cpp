#include "rectangle/optimizer/cheap_bounds.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/optimizer/trivial_bounds.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace packing::rectangle {
namespace {

using testing::read_instance;

OptimizeParameters quiet()
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.reduction_parameters.reduce = false;
    parameters.timer.time_limit = 60;
    return parameters;
}

// The bin bound that the optimiser proves before any job (none is given here).
std::int64_t bound_before_jobs(const Instance& instance)
{
    return optimize(instance, quiet(), AlgorithmWrappers()).bin_packing_bound;
}

std::int64_t trivial_bound(const Instance& instance)
{
    const OptimizeParameters parameters = quiet();
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    update_trivial_bounds(instance, formatter);
    return output.bin_packing_bound;
}

TEST(RectangleCheapBounds, TheOneDimensionalRelaxationCountsWholeItemsPerBin)
{
    // Full-height strips 40 wide on sheets 100 wide: two fit a sheet, not two and a half. With
    // 300 items the dual feasible functions do not run: the relaxation alone gives 150.
    const Instance strips = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 50,
        "copies": 300}], "item_types": [{"x": 40, "y": 50, "copies": 300, "oriented": true}]})");
    EXPECT_EQ(trivial_bound(strips), 120);
    EXPECT_EQ(bound_before_jobs(strips), 150);

    // Sheets of an area beyond what the relaxation counts in, the same strips: counted in
    // units of a larger area, the bound stays.
    const Instance large = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 250000,
        "y": 125000, "copies": 300}], "item_types": [{"x": 100000, "y": 125000, "copies": 300, "oriented": true}]})");
    EXPECT_EQ(trivial_bound(large), 120);
    EXPECT_EQ(bound_before_jobs(large), 150);
}

TEST(RectangleCheapBounds, LeftoversAreRelaxedToABinPackingThatProvesInfeasibility)
{
    // Five strips of 40 × 50 in two sheets of 100 × 50: by area they fit, two a sheet they do
    // not. No bound of the bins is reported for leftovers.
    const Instance strips = read_instance(R"({"objective": "bin-packing-with-leftovers", "bin_types": [{"x": 100,
        "y": 50, "copies": 2}], "item_types": [{"x": 40, "y": 50, "copies": 5, "oriented": true}]})");
    EXPECT_TRUE(optimize(strips, quiet(), AlgorithmWrappers()).is_proven_infeasible);
    const Instance fitting = read_instance(R"({"objective": "bin-packing-with-leftovers", "bin_types": [{"x": 100,
        "y": 50, "copies": 3}], "item_types": [{"x": 40, "y": 50, "copies": 5, "oriented": true}]})");
    const Output output = optimize(fitting, quiet(), AlgorithmWrappers());
    EXPECT_FALSE(output.is_proven_infeasible);
    EXPECT_EQ(output.bin_packing_bound, 0);
}

TEST(RectangleCheapBounds, DualFeasibleFunctionsOnSmallInstancesWithOneBinType)
{
    // Squares of 40 on sheets of 100: the area needs 16 sheets, whole squares by area 17, and
    // the dual feasible functions see four a sheet.
    const std::string squares = R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 200}],
        "item_types": [{"x": 40, "y": 40, "copies": )";
    EXPECT_EQ(trivial_bound(read_instance(squares + "100}]}")), 16);
    EXPECT_EQ(bound_before_jobs(read_instance(squares + "100}]}")), 25);
    // Above a hundred items only on request.
    EXPECT_EQ(bound_before_jobs(read_instance(squares + "101}]}")), 17);
    OptimizeParameters large = quiet();
    large.dual_feasible_functions_on_large_instances = true;
    EXPECT_EQ(optimize(read_instance(squares + "101}]}"), large, AlgorithmWrappers()).bin_packing_bound, 26);

    // And never with two bin types.
    const Instance two_sheets = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100,
        "copies": 30}, {"x": 100, "y": 100, "copies": 5}], "item_types": [{"x": 40, "y": 40, "copies": 100}]})");
    EXPECT_EQ(bound_before_jobs(two_sheets), 17);
}

TEST(RectangleCheapBounds, InfeasibilityAndKnapsackBoundsBeforeAnyJob)
{
    // Two 60 × 60 squares in one sheet of 100: by area they fit, side by side they do not.
    const Instance crowded = read_instance(R"({"objective": "feasibility", "bin_types": [{"x": 100, "y": 100,
        "copies": 1}], "item_types": [{"x": 60, "y": 60, "copies": 2}]})");
    EXPECT_TRUE(optimize(crowded, quiet(), AlgorithmWrappers()).is_proven_infeasible);

    // Two sheets, squares of 60 (profit 10): by length two a sheet, in fact one.
    const Instance knapsack = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 100, "y": 100,
        "copies": 2}], "item_types": [{"x": 60, "y": 60, "copies": 5, "profit": 10}]})");
    EXPECT_DOUBLE_EQ(optimize(knapsack, quiet(), AlgorithmWrappers()).knapsack_bound, 20.0);
}

}  // namespace
}  // namespace packing::rectangle
