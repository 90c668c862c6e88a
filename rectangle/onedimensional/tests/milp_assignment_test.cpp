/*
 * Exercises the assignment MILP from two sides: the model that build_milp_model creates, judged by
 * its variables and by the input it rejects, and the search that milp_assignment runs on such
 * models, judged by best packing, bound and comment. Each instance is collected in an
 * InstanceBuilder and fixed by build(), then handed over with parameters and, for milp_assignment,
 * a lower bound on the number of bins. The instances are small enough for the expected values to
 * be worked out by hand. The last test reaches the model through optimize(), where it is one job
 * of the general optimiser.
 */
#include "rectangle/onedimensional/milp_assignment.hpp"

#include "rectangle/lpmodel/solver.hpp"
#include "rectangle/lpmodel/tests/independent_solvers.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace packing::onedimensional {
namespace {

// Silent parameters with a time limit of 60. The result is returned by value, so a test can change
// single fields, such as the limit of 0 in the no-time case, without touching the others.
MilpAssignmentParameters quiet()
{
    MilpAssignmentParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 60;
    return parameters;
}

// Drops everything up to and including the first "): ", so expected messages need not repeat the
// signature of the throwing function: "f(int): text" becomes "text". A message without that
// separator is returned whole.
std::string message_after_signature(const std::exception& error)
{
    const std::string what = error.what();
    const auto pos = what.find("): ");
    return pos == std::string::npos ? what : what.substr(pos + 3);
}

TEST(MilpAssignmentModel, ScaleRule)
{
    // The scale is the largest power of two not above the value: 1000 lies between 512 and 1024
    // and gives 512, while 0.3 lies between 0.25 and 0.5 and gives 0.25. Exact powers map to
    // themselves, and 0, which has no such power, maps to 0.
    const std::vector<std::pair<double, double>> cases = {
        {4, 2}, {1000, 512}, {1, 1}, {2, 1}, {5, 4}, {8, 4}, {0.3, 0.25}, {0.5, 0.5}, {0, 0}};
    for (const auto& [value, scale] : cases)
        EXPECT_DOUBLE_EQ(milp_scale(value), scale) << value;
}

TEST(MilpAssignmentModel, SlotBoundsAndEmptyBinTypes)
{
    // An item type of 3 copies that fits twice in a bin: two slots in the first copy, then fewer
    // as the cumulated copies run out; a bin type with no usable copy has no variables.
    InstanceBuilder builder;
    builder.set_objective(Objective::Feasibility);
    builder.set_bin_type_copies(builder.add_bin_type(10), 3);
    builder.set_bin_type_copies(builder.add_bin_type(10), 2);
    builder.set_item_type_copies(builder.add_item_type(5), 3);
    const Instance instance = builder.build();
    // {3, 0} holds the usable copies per bin type. The instance offers two copies of the second
    // type, but the 0 overrides that, which is why its variable list below must be empty.
    const MilpModel milp = build_milp_model(instance, {3, 0}, Solution(instance));
    const auto& slots = milp.item_variables[0][0];
    // The size is asserted, not just expected, because the next lines index three entries.
    ASSERT_EQ(slots.size(), 3U);
    EXPECT_EQ(slots[0].size(), 2U);
    EXPECT_EQ(slots[1].size(), 2U);
    EXPECT_EQ(slots[2].size(), 1U);
    EXPECT_TRUE(milp.item_variables[0][1].empty());
    // The slots above already give 2 + 2 + 1 = 5, so this also shows that a Feasibility model has
    // no variables besides them.
    EXPECT_EQ(milp.model.number_of_variables(), 5);
}

TEST(MilpAssignmentModel, PenalizeResourceMustBeAThreshold)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    const BinTypeId bin = builder.add_bin_type(10);
    const ItemTypeId item = builder.add_item_type(3);
    builder.set_item_type_profit(item, 4);
    builder.set_item_type_copies(item, 3);
    const ResourceId resource = builder.add_bin_type_resource(bin, 1.5, true, 2);
    // The schedule {1, 0} is a valid threshold of one copy, which leaves the fractional capacity
    // as the reason for the rejection.
    builder.add_resource_consumption(bin, resource, item, {1, 0});
    const Instance instance = builder.build();
    // Caught by hand because the text matters as well as the type: it has to name the resource,
    // the bin type and the capacity. An exception of another type escapes the catch and fails the
    // test.
    try {
        build_milp_model(instance, {1}, Solution(instance));
        FAIL() << "a capacity of 1.5 was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(message_after_signature(error),
                  "'penalize' resource 0 of bin type 0 has capacity 1.500000; only 'at least N of a set of item-type "
                  "units' penalize resources (a non-negative integer capacity, every item type's consumption a "
                  "'threshold_schedule(N)' for some N) are currently supported by the MILP model.");
    }
}

TEST(MilpAssignment, KnapsackWithPenaltyMatchesItsOptimumAndTheWrittenModel)
{
    // Bin 10; items 6 (profit 7), 4 (profit 5) × 2, 3 (profit 3) × 2; packing two or more of the
    // 3s costs 4 once.
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    const BinTypeId bin = builder.add_bin_type(10);
    const std::vector<std::tuple<Length, Profit, ItemCount>> items = {{6, 7, 1}, {4, 5, 2}, {3, 3, 2}};
    for (const auto& [length, profit, copies] : items) {
        const ItemTypeId id = builder.add_item_type(length);
        builder.set_item_type_profit(id, profit);
        builder.set_item_type_copies(id, copies);
    }
    const ResourceId penalty = builder.add_bin_type_resource(bin, 1, true, 4);
    // Item type 2 is the one of length 3, since ids follow the order of the loop. Its first two
    // copies use one unit each and later ones none, so one copy stays within the capacity of 1,
    // while a second raises the use to 2 and triggers the penalty of 4.
    builder.add_resource_consumption(bin, penalty, 2, {1, 1, 0});
    const Instance instance = builder.build();

    const std::filesystem::path prefix = std::filesystem::temp_directory_path() / "brennholt_milp_assignment_knapsack";
    MilpAssignmentParameters parameters = quiet();
    parameters.model_file_prefix = prefix.string();
    const MilpAssignmentOutput output = milp_assignment(instance, parameters, 0);
    const Solution& best = output.solution_pool.best();
    // 6 + 4 (12) beats 4 + 4 (10) and 4 + 3 + 3 (13 − 4 = 9).
    EXPECT_TRUE(best.feasible());
    EXPECT_DOUBLE_EQ(best.profit(), 12);
    EXPECT_NEAR(output.knapsack_bound, 12, 1e-6);
    // rfind with start position 0 can match at index 0 alone, so this is a "starts with" test;
    // what follows the prefix is left open.
    EXPECT_EQ(output.solution_pool.best_comment().rfind("MILP-A n ", 0), 0U);
    const std::string path = prefix.string() + ".mps";
    ASSERT_TRUE(std::filesystem::exists(path));
    // Profits are divided by the profit scale 4 in the model.
    lpmodel::expect_independent_optimum(path, 12.0 / 4.0, true);
    std::filesystem::remove(path);
}

TEST(MilpAssignment, BinPackingFeasibilityIterationsRaiseTheBound)
{
    // Three items of 6 in bins of 10: each infeasible bin count f raises the bound to f + 1,
    // and the first feasible model, at 3 bins, gives the packing.
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(10), 5);
    builder.set_item_type_copies(builder.add_item_type(6), 3);
    const Instance instance = builder.build();

    MilpAssignmentParameters parameters = quiet();
    std::vector<std::int64_t> bounds;
    // Stores a bound when it differs from the last one stored, so repeated reports with the same
    // bound add nothing and the list shows the steps of the search. The empty test has to come
    // first, as back() needs an element.
    parameters.new_solution_callback = [&bounds](const Output& output) {
        if (bounds.empty() || bounds.back() != output.bin_packing_bound)
            bounds.push_back(output.bin_packing_bound);
    };
    const MilpAssignmentOutput output = milp_assignment(instance, parameters, 1);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 3);
    EXPECT_EQ(output.bin_packing_bound, 3);
    // Starting from 1, one bin fails because 18 exceeds 10, and two bins fail because no two 6s
    // share a bin (12 > 10). This gives the bounds 2 and 3, although the total length alone would
    // allow two bins.
    EXPECT_EQ(bounds, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(output.solution_pool.best_comment().rfind("MILP-A SF 2 MILP-A n ", 0), 0U)
        << output.solution_pool.best_comment();

    // Fewer bins in the instance than the lower bound: nothing is solved.
    const MilpAssignmentOutput none = milp_assignment(instance, parameters, 6);
    EXPECT_EQ(none.solution_pool.best().number_of_bins(), 0);
}

TEST(MilpAssignment, MinimisationModelsAndInfeasibility)
{
    {
        // Variable-sized: bins of 10 (cost 10) and 6 (cost 5); items 6, 4, 4 → 10 + 5 = 15.
        InstanceBuilder builder;
        builder.set_objective(Objective::VariableSizedBinPacking);
        const BinTypeId large = builder.add_bin_type(10);
        builder.set_bin_type_cost(large, 10);
        builder.set_bin_type_copies(large, 3);
        const BinTypeId small = builder.add_bin_type(6);
        builder.set_bin_type_cost(small, 5);
        builder.set_bin_type_copies(small, 3);
        builder.set_item_type_copies(builder.add_item_type(6), 1);
        builder.set_item_type_copies(builder.add_item_type(4), 2);
        const Instance instance = builder.build();
        const MilpAssignmentOutput output = milp_assignment(instance, quiet(), 0);
        EXPECT_TRUE(output.solution_pool.best().feasible());
        // Several packings cost 15, for example 6 + 4 in a large bin and 4 in a small one, or one
        // item in each of three small bins. The test therefore compares the cost and not the bins
        // used. Cheaper choices are too short: the items need 14, one large bin holds 10 and two
        // small ones hold 12.
        EXPECT_DOUBLE_EQ(output.solution_pool.best().cost(), 15);
        EXPECT_NEAR(output.variable_sized_bin_packing_bound, 15, 1e-6);
    }
    {
        // BinPacking as one minimisation model.
        InstanceBuilder builder;
        builder.set_objective(Objective::BinPacking);
        builder.set_bin_type_copies(builder.add_bin_type(10), 4);
        builder.set_item_type_copies(builder.add_item_type(7), 2);
        builder.set_item_type_copies(builder.add_item_type(3), 2);
        const Instance instance = builder.build();
        MilpAssignmentParameters parameters = quiet();
        parameters.feasibility_iterations = false;
        parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
        const MilpAssignmentOutput output = milp_assignment(instance, parameters, 0);
        // Each 7 pairs with a 3, which fills two bins exactly, and the total length of 20 rules
        // out fewer.
        EXPECT_EQ(output.solution_pool.best().number_of_bins(), 2);
        EXPECT_EQ(output.bin_packing_bound, 2);
    }
    {
        // Feasibility with too few bins: the model is infeasible.
        InstanceBuilder builder;
        builder.set_objective(Objective::Feasibility);
        builder.set_bin_type_copies(builder.add_bin_type(10), 2);
        builder.set_item_type_copies(builder.add_item_type(6), 3);
        const Instance instance = builder.build();
        const MilpAssignmentOutput output = milp_assignment(instance, quiet(), 0);
        // Three 6s need three bins, as two of them take 12. The proof must come with an empty best
        // solution.
        EXPECT_TRUE(output.is_proven_infeasible);
        EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0);
    }
    {
        // No time left: no solve, no values, no proof.
        InstanceBuilder builder;
        builder.set_objective(Objective::Feasibility);
        builder.set_bin_type_copies(builder.add_bin_type(10), 2);
        builder.set_item_type_copies(builder.add_item_type(6), 3);
        const Instance instance = builder.build();
        MilpAssignmentParameters parameters = quiet();
        // The instance equals the one proven infeasible above, and just the time limit differs.
        // Stopping early must therefore not be reported as a proof.
        parameters.timer.time_limit = 0;
        const MilpAssignmentOutput output = milp_assignment(instance, parameters, 0);
        EXPECT_FALSE(output.is_proven_infeasible);
    }
}

TEST(MilpAssignment, AsAJobOfTheOptimiser)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(10), 6);
    // The six lengths add up to 30 and pair as 6 + 4, 5 + 5 and 7 + 3, so three bins are both
    // sufficient and necessary.
    for (const Length length : {6, 5, 5, 4, 3, 7})
        builder.add_item_type(length);
    const Instance instance = builder.build();
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 60;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    parameters.use_milp_assignment = true;
    // Perfect pairs like these could be packed by the reduction before the MILP job has anything
    // to do.
    parameters.reduction_parameters.enabled = false;
    const Output output = optimize(instance, parameters);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 3);
    EXPECT_EQ(output.bin_packing_bound, 3);
}

}  // namespace
}  // namespace packing::onedimensional
