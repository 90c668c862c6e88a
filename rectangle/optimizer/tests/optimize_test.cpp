#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// The dispatcher's own steps, on the instance as given: the reduction, which solves some of
// these small instances outright, has tests of its own.
OptimizeParameters silent_parameters(OptimizationMode mode = OptimizationMode::Anytime)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = mode;
    parameters.reduction_parameters.reduce = false;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    return parameters;
}

// Every item of the instance in a bin of its own, at the bin's corner.
Solution one_item_per_bin(const Instance& instance)
{
    SolutionBuilder builder(instance);
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        for (ItemCount copy = 0; copy < instance.item_type(item_type_id).copies; ++copy)
            builder.add_item(builder.add_bin(0, 1), item_type_id, {0, 0}, false);
    return builder.build();
}

TEST(RectangleOptimize, AnItemLargerThanEveryBinProvesInfeasibilityBeforeAnyJob)
{
    const std::string items = R"("bin_types": [{"x": 10, "y": 10, "copies": 5}, {"x": 20, "y": 5}],
        "item_types": [{"x": 5, "y": 5}, {"x": 11, "y": 11}]})";
    for (const std::string objective : {"bin-packing", "bin-packing-with-leftovers", "feasibility"}) {
        const Instance instance = read_instance(R"({"objective": ")" + objective + R"(", )" + items);
        std::atomic<int> jobs = 0;
        AlgorithmWrappers algorithms;
        algorithms.tree_search = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { ++jobs; };
        algorithms.sequential_value_correction = algorithms.tree_search;
        algorithms.sequential_single_knapsack = algorithms.tree_search;
        const Output output = optimize(instance, silent_parameters(), algorithms);
        EXPECT_TRUE(output.is_proven_infeasible) << objective;
        EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0) << objective;
        EXPECT_EQ(output.bin_packing_bound, 0) << objective;
        EXPECT_EQ(jobs, 0) << objective;
    }

    // A knapsack leaves such an item out.
    const Instance knapsack = read_instance(R"({"objective": "knapsack", )" + items);
    std::atomic<int> jobs = 0;
    AlgorithmWrappers algorithms;
    algorithms.tree_search = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { ++jobs; };
    algorithms.column_generation = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&,
                                           BinCount, const AlgorithmWrappers&) { ++jobs; };
    const Output output = optimize(knapsack, silent_parameters(), algorithms);
    EXPECT_FALSE(output.is_proven_infeasible);
    EXPECT_DOUBLE_EQ(output.knapsack_bound, 25.0);
    EXPECT_EQ(jobs, 2);
}

// Items that cover more than the bins of every type and copy together: no packing exists, and
// the answer needs neither a search nor time. Every item fits some bin on its own, and the
// bound would stop at the bins there are (2 + 1).
TEST(RectangleOptimize, ItemsCoveringMoreThanAllTheBinsProveInfeasibilityBeforeAnyJob)
{
    const auto instance_of = [](const std::string& objective, int copies) {
        return read_instance(R"({"objective": ")" + objective + R"(",
            "bin_types": [{"x": 10, "y": 10, "copies": 2}, {"x": 10, "y": 5}],
            "item_types": [{"x": 5, "y": 5, "copies": )" + std::to_string(copies) + "}]}");
    };
    std::atomic<int> jobs = 0;
    AlgorithmWrappers algorithms;
    algorithms.tree_search = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { ++jobs; };
    algorithms.tree_search_maximal_spaces = algorithms.tree_search;
    algorithms.sequential_value_correction = algorithms.tree_search;
    algorithms.sequential_single_knapsack = algorithms.tree_search;
    algorithms.column_generation = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&,
                                           BinCount, const AlgorithmWrappers&) { ++jobs; };
    OptimizeParameters no_time = silent_parameters();
    no_time.timer.time_limit = 0;
    OptimizeParameters reducing = silent_parameters();
    reducing.reduction_parameters.reduce = true;
    for (const std::string objective :
         {"bin-packing", "bin-packing-with-leftovers", "variable-sized-bin-packing", "feasibility"}) {
        // 11 items of 25 in 250.
        const Instance instance = instance_of(objective, 11);
        for (const OptimizeParameters& parameters : {silent_parameters(), no_time, reducing}) {
            jobs = 0;
            const Output output = optimize(instance, parameters, algorithms);
            EXPECT_TRUE(output.is_proven_infeasible) << objective;
            EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0) << objective;
            EXPECT_EQ(output.bin_packing_bound, 0) << objective;
            EXPECT_EQ(jobs, 0) << objective;
        }
        // Exactly the bins' area may be a perfect packing.
        jobs = 0;
        const Output output = optimize(instance_of(objective, 10), silent_parameters(), algorithms);
        EXPECT_FALSE(output.is_proven_infeasible) << objective;
        EXPECT_GT(jobs, 0) << objective;
    }

    // A knapsack leaves items out; an open dimension grows its one bin.
    const Instance knapsack = instance_of("knapsack", 11);
    const Instance open_dimension = read_instance(R"({"objective": "open-dimension-x",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5, "copies": 5}]})");
    for (const Instance* instance : {&knapsack, &open_dimension}) {
        jobs = 0;
        const Output output = optimize(*instance, silent_parameters(), algorithms);
        EXPECT_FALSE(output.is_proven_infeasible) << instance->objective();
        EXPECT_GT(jobs, 0) << instance->objective();
    }
}

TEST(RectangleOptimize, NoJobRunsWhenABoundIsMetOrTimeIsUp)
{
    // No item fits: the empty solution is optimal and the bound says so.
    const Instance knapsack = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 11, "y": 11}]})");
    const Instance bin_packing = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    std::atomic<int> jobs = 0;
    AlgorithmWrappers algorithms;
    algorithms.tree_search = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { ++jobs; };
    algorithms.tree_search_maximal_spaces = algorithms.tree_search;

    const Output met = optimize(knapsack, silent_parameters(), algorithms);
    EXPECT_DOUBLE_EQ(met.knapsack_bound, 0.0);
    EXPECT_TRUE(met.solution_pool.best().feasible());

    OptimizeParameters no_time = silent_parameters();
    no_time.timer.time_limit = 0;
    const Output late = optimize(bin_packing, no_time, algorithms);
    EXPECT_EQ(late.bin_packing_bound, 1);
    EXPECT_EQ(jobs, 0);

    // Otherwise the job runs.
    optimize(bin_packing, silent_parameters(), algorithms);
    EXPECT_EQ(jobs, 1);
}

// A single bin of small items is the maximal-spaces search's; without it the skyline search
// packs the bin, in the directions it chooses itself.
TEST(RectangleOptimize, TheSkylineSearchStandsInForAMissingMaximalSpacesSearch)
{
    const Instance knapsack = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 1000, "y": 1000}], "item_types": [{"x": 10, "y": 10, "copies": 3}]})");
    std::vector<std::string> jobs;
    std::vector<Direction> directions = {Direction::Any};
    AlgorithmWrappers algorithms;
    algorithms.tree_search = [&](const Instance&, const OptimizeParameters& parameters, AlgorithmFormatter&) {
        jobs.push_back("tree search");
        directions = parameters.tree_search_directions;
    };
    optimize(knapsack, silent_parameters(OptimizationMode::NotAnytimeSequential), algorithms);
    EXPECT_EQ(jobs, std::vector<std::string>{"tree search"});
    EXPECT_TRUE(directions.empty());

    jobs.clear();
    algorithms.tree_search_maximal_spaces = [&](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
        jobs.push_back("maximal spaces");
    };
    optimize(knapsack, silent_parameters(OptimizationMode::NotAnytimeSequential), algorithms);
    EXPECT_EQ(jobs, std::vector<std::string>{"maximal spaces"});
}

// The tree search learns whether other jobs share the processor with it.
TEST(RectangleOptimize, TheTreeSearchKnowsWhetherOtherJobsRunBesideIt)
{
    const Instance bin_packing = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 6, "y": 6, "copies": 3}]})");
    std::vector<bool> beside;
    AlgorithmWrappers algorithms;
    algorithms.tree_search = [&](const Instance&, const OptimizeParameters& parameters, AlgorithmFormatter&) {
        beside.push_back(parameters.tree_search_beside_other_jobs);
    };
    OptimizeParameters parameters = silent_parameters(OptimizationMode::NotAnytimeSequential);
    parameters.reduction_parameters.reduce = false;
    parameters.use_tree_search = true;
    optimize(bin_packing, parameters, algorithms);
    algorithms.sequential_single_knapsack = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {};
    parameters.use_sequential_single_knapsack = true;
    optimize(bin_packing, parameters, algorithms);
    EXPECT_EQ(beside, (std::vector<bool>{false, true}));
}

// A job that fails does not stop the others; after all of them the exception of the failed
// job created last leaves the optimiser.
TEST(RectangleOptimize, TheLaterCreatedFailingJobsExceptionIsRaised)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 10}],
        "item_types": [{"x": 5, "y": 5, "copies": 2}, {"x": 5, "y": 5, "copies": 2}]})");
    for (const OptimizationMode mode : {OptimizationMode::Anytime, OptimizationMode::NotAnytimeSequential,
                                        OptimizationMode::NotAnytimeDeterministic}) {
        std::atomic<int> solutions = 0;
        OptimizeParameters parameters = silent_parameters(mode);
        parameters.new_solution_callback = [&solutions](const Output& output) {
            if (output.solution_pool.best().number_of_bins() > 0)
                ++solutions;
        };
        AlgorithmWrappers algorithms;
        // Created in this order: tree search, value correction, column generation.
        algorithms.tree_search = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
            throw std::runtime_error("tree search failed");
        };
        algorithms.sequential_value_correction = [](const Instance& job_instance, const OptimizeParameters&,
                                                    AlgorithmFormatter& formatter) {
            formatter.update_solution(one_item_per_bin(job_instance), "SVC it 1");
        };
        algorithms.column_generation = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&, BinCount,
                                          const AlgorithmWrappers&) {
            throw std::invalid_argument("column generation failed");
        };
        try {
            optimize(instance, parameters, algorithms);
            FAIL() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "column generation failed");
        }
        // The solution of the job that worked reached the caller (in deterministic mode the
        // merge comes after the jobs, and the exception comes first).
        EXPECT_EQ(solutions, mode == OptimizationMode::NotAnytimeDeterministic ? 0 : 1);
    }
}

TEST(RectangleOptimize, DeterministicModeMergesTheJobsInCreationOrder)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 10}],
        "item_types": [{"x": 10, "y": 10, "copies": 2}, {"x": 10, "y": 10, "copies": 2}]})");
    std::mutex mutex;
    std::vector<std::string> ended_in_job;
    AlgorithmWrappers algorithms;
    const auto reporter = [&](std::string name, std::chrono::milliseconds delay) {
        return [&, name, delay](const Instance& job_instance, const OptimizeParameters& parameters,
                                AlgorithmFormatter& formatter) {
            std::this_thread::sleep_for(delay);
            EXPECT_EQ(parameters.verbosity_level, 0);
            formatter.update_solution(one_item_per_bin(job_instance), name);
            // The job's own output starts from the main bound (4 bins): its solution meets it.
            std::lock_guard lock(mutex);
            if (formatter.ended())
                ended_in_job.push_back(name);
        };
    };
    // The tree search reports last but was created first.
    algorithms.tree_search = reporter("TS", std::chrono::milliseconds(50));
    algorithms.sequential_value_correction = reporter("SVC", std::chrono::milliseconds(0));
    algorithms.column_generation = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&, BinCount,
                                      const AlgorithmWrappers&) {};

    OptimizeParameters parameters = silent_parameters(OptimizationMode::NotAnytimeDeterministic);
    parameters.use_tree_search = true;
    parameters.use_sequential_value_correction = true;
    const Output output = optimize(instance, parameters, algorithms);
    EXPECT_EQ(output.solution_pool.best_comment(), "TS");
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 4);
    EXPECT_EQ(output.bin_packing_bound, 4);
    EXPECT_EQ(ended_in_job.size(), 2U);

    // Side by side, the first report wins.
    parameters.optimization_mode = OptimizationMode::Anytime;
    EXPECT_EQ(optimize(instance, parameters, algorithms).solution_pool.best_comment(), "SVC");
}

// Bin packing with leftovers: the last bin is packed again on its own when that leaves a
// larger leftover.
class LastBinPostProcess : public ::testing::Test {
protected:
    // Two bins: the large item alone, then the small item in the far corner of the second bin.
    static Solution far_corner(const Instance& instance)
    {
        SolutionBuilder builder(instance);
        builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
        builder.add_item(builder.add_bin(0, 1), 1, {8, 8}, false);
        return builder.build();
    }

    // Runs the optimiser with a tree search that reports `main_solution` and, in the re-packing
    // run of the last bin, places that bin's items at the corner (when `repack_better`) or
    // reports nothing.
    Output run(const Instance& instance, const Solution& main_solution, OptimizationMode mode, bool repack_better)
    {
        AlgorithmWrappers algorithms;
        algorithms.tree_search = [&, repack_better](const Instance& job_instance,
                                                    const OptimizeParameters& parameters,
                                                    AlgorithmFormatter& formatter) {
            if (parameters.tree_search_guides != std::vector<GuideId>{2, 3}) {
                formatter.update_solution(main_solution, "TS");
                return;
            }
            ++repacking_runs;
            EXPECT_EQ(job_instance.number_of_bins(), 1);
            EXPECT_EQ(job_instance.objective(), Objective::BinPackingWithLeftovers);
            if (!repack_better)
                return;
            SolutionBuilder builder(job_instance);
            const BinPos bin = builder.add_bin(0, 1);
            for (ItemTypeId item_type_id = 0; item_type_id < job_instance.number_of_item_types(); ++item_type_id)
                builder.add_item(bin, item_type_id, {0, 0}, false);
            formatter.update_solution(builder.build(), "TS corner");
        };
        OptimizeParameters parameters = silent_parameters(mode);
        parameters.use_tree_search = true;
        return optimize(instance, parameters, algorithms);
    }

    int repacking_runs = 0;
};

TEST_F(LastBinPostProcess, ReplacesTheLastBinWhenTheLeftoverGrows)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing-with-leftovers",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 10, "y": 10}, {"x": 2, "y": 2}]})");
    const Solution before = far_corner(instance);
    ASSERT_EQ(before.leftover_value(), 0.0);

    const Output output = run(instance, before, OptimizationMode::NotAnytime, true);
    EXPECT_EQ(repacking_runs, 1);
    const Solution& best = output.solution_pool.best();
    EXPECT_EQ(output.solution_pool.best_comment(), "post-process");
    ASSERT_EQ(best.number_of_different_bins(), 2);
    EXPECT_EQ(best.leftover_value(), 96.0);
    ASSERT_EQ(best.bin(1).items.size(), 1U);
    EXPECT_EQ(best.bin(1).items[0].item_type_id, 1);
    EXPECT_EQ(best.bin(1).items[0].bl_corner, (Point{0, 0}));
    EXPECT_TRUE(best.feasible());
}

TEST_F(LastBinPostProcess, KeepsTheSolutionWhenTheRepackingFindsNothing)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing-with-leftovers",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 10, "y": 10}, {"x": 2, "y": 2}]})");
    const Output output = run(instance, far_corner(instance), OptimizationMode::NotAnytimeSequential, false);
    EXPECT_EQ(repacking_runs, 1);
    EXPECT_EQ(output.solution_pool.best_comment(), "TS");
}

TEST_F(LastBinPostProcess, OnlyForNotAnytimeRunsEndingWithASingleBin)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing-with-leftovers",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}], "item_types": [{"x": 10, "y": 10}, {"x": 2, "y": 2}]})");
    run(instance, far_corner(instance), OptimizationMode::Anytime, true);
    EXPECT_EQ(repacking_runs, 0);

    // The last bin has two copies.
    const Instance twins = read_instance(R"({"objective": "bin-packing-with-leftovers",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}],
        "item_types": [{"x": 10, "y": 10}, {"x": 2, "y": 2, "copies": 2}]})");
    SolutionBuilder builder(twins);
    builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
    builder.add_item(builder.add_bin(0, 2), 1, {8, 8}, false);
    const Output output = run(twins, builder.build(), OptimizationMode::NotAnytime, true);
    EXPECT_EQ(repacking_runs, 0);
    EXPECT_EQ(output.solution_pool.best_comment(), "TS");
}

}  // namespace
}  // namespace packing::rectangle
