#include "rectangle/dual_feasible_functions/dual_feasible_functions.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace packing::rectangle {
namespace {

using testing::message_of;
using testing::read_instance;

DualFeasibleFunctionsParameters quiet()
{
    DualFeasibleFunctionsParameters parameters;
    parameters.verbosity_level = 0;
    return parameters;
}

TEST(RectangleDualFeasibleFunctions, ParameterTableOfEachDirection)
{
    // A 10 × 8 bin; a 6 × 3 item that may turn, and an oriented 2 × 5 one.
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 8}],
        "item_types": [{"x": 6, "y": 3, "copies": 2}, {"x": 2, "y": 5, "oriented": true, "copies": 3}]})");
    const DualFeasibleFunctionParameterTable table = compute_parameter_table(instance, 0);
    // Across: 6 -> 4, 3, 2, and half the width; along: 6 -> 2, 3, 5 -> 3, and half the height.
    EXPECT_EQ(table.x_parameters, (std::vector<Length>{2, 3, 4, 5}));
    EXPECT_EQ(table.y_parameters, (std::vector<Length>{2, 3, 4}));
    // k = 2 across: three 2s (the oriented item), then the 3 side of the turnable one, twice.
    EXPECT_EQ(table.x_capacity_values[0], 4);
    // Beside a 6 across, 4 units remain: two 2s.
    EXPECT_EQ(table.x_large_item_values[0].at(6), 2);
    // Along, 5 and 6 are long; beside the 5 (k = 3), 3 units: one 3.
    EXPECT_EQ(table.y_large_item_values[1].at(5), 1);
}

TEST(RectangleDualFeasibleFunctions, BinBoundsOfSquaresAndTheRotationPass)
{
    // 100 squares of 40 on sheets of 100: the area says 16; two squares across and two along.
    const Instance squares = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 40, "y": 40, "copies": 100}]})");
    EXPECT_EQ(dual_feasible_functions(squares, quiet()).bin_packing_bound, 25);

    // Oriented strips of 60 × 30 fit once in a 100 × 50 sheet (the area says 3).
    const Instance strips = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 50}],
        "item_types": [{"x": 60, "y": 30, "copies": 7, "oriented": true}]})");
    EXPECT_EQ(dual_feasible_functions(strips, quiet()).bin_packing_bound, 7);

    // Feasibility: as many bins as the bound is feasible, one fewer is not.
    for (const auto& [copies, infeasible] : {std::pair{25, false}, std::pair{24, true}}) {
        const Instance feasibility = read_instance(R"({"objective": "feasibility", "bin_types": [{"x": 100, "y": 100,
            "copies": )" + std::to_string(copies) + R"(}], "item_types": [{"x": 40, "y": 40, "copies": 100}]})");
        EXPECT_EQ(dual_feasible_functions(feasibility, quiet()).is_proven_infeasible, infeasible) << copies;
    }
}

TEST(RectangleDualFeasibleFunctions, KnapsackBoundAndDegenerateBins)
{
    // Two 60 × 60 squares (profit 10 each) cannot share a 100 × 100 bin: one fills it.
    const Instance knapsack = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 60, "y": 60, "copies": 2, "profit": 10}]})");
    EXPECT_DOUBLE_EQ(dual_feasible_functions(knapsack, quiet()).knapsack_bound, 10.0);

    // A bin 1 wide with items as wide has no threshold across: nothing is proved.
    const Instance thin = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 1, "y": 10}],
        "item_types": [{"x": 1, "y": 3, "oriented": true, "profit": 2}]})");
    EXPECT_EQ(dual_feasible_functions(thin, quiet()).knapsack_bound, std::numeric_limits<double>::infinity());
    const Instance thin_bins = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 10}],
        "item_types": [{"x": 1, "y": 3, "oriented": true, "copies": 7}]})");
    EXPECT_EQ(dual_feasible_functions(thin_bins, quiet()).bin_packing_bound, 0);
}

TEST(RectangleDualFeasibleFunctions, OnlyOneBinTypeAndThreeObjectives)
{
    const Instance two_bin_types = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}, {"x": 20, "y": 5}], "item_types": [{"x": 5, "y": 5}]})");
    const std::string refusal = message_of([&]() { dual_feasible_functions(two_bin_types, quiet()); });
    EXPECT_NE(refusal.find("dual_feasible_functions("), std::string::npos) << refusal;
    EXPECT_EQ(refusal.back(), ')') << refusal;

    const Instance variable_sized = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    EXPECT_EQ(message_of([&]() { dual_feasible_functions(variable_sized, quiet()); }), refusal);
}

TEST(RectangleDualFeasibleFunctions, MostViolatedCutOfABinContent)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 60, "y": 60}, {"x": 30, "y": 30}]})");
    // Two 60s cannot share the bin: some combination makes each worth the whole bin.
    const DualFeasibleFunctionCut cut = find_most_violated_dual_feasible_function_cut(instance, 0, {{0, 2}});
    ASSERT_TRUE(cut.found);
    EXPECT_EQ(cut.coefficients.size(), 2U);
    EXPECT_DOUBLE_EQ(2 * cut.coefficients[0] - cut.capacity, cut.violation);
    EXPECT_GT(cut.violation, 0);

    // One 60 and a 30 fit: nothing is violated.
    const DualFeasibleFunctionCut none = find_most_violated_dual_feasible_function_cut(instance, 0, {{0, 1}, {1, 1}});
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.capacity, 0);
    EXPECT_EQ(none.violation, 0);
}

}  // namespace
}  // namespace packing::rectangle
