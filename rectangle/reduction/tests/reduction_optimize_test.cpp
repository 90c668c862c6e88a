/*
 * Runs optimize() from end to end and checks how it deals with the reduction that precedes the
 * search. One test compares bin counts, costs and bounds with values worked out by hand. The
 * others replace the algorithms with callbacks that record what they are given or count their
 * calls, which shows which instance the search gets and whether it is started at all.
 */
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// Shared starting point of the tests: no log output, and the sequential, non-anytime mode. Tests
// change single fields on the returned copy.
OptimizeParameters silent_parameters()
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    return parameters;
}

TEST(RectangleReductionOptimize, BinsFilledByTheReductionCountInTheAnswerAndTheBounds)
{
    // The 10 x 10 item fills a bin, the 6 x 10 item takes the 4 x 10 one beside it.
    const std::string items = R"("item_types": [{"x": 10, "y": 10}, {"x": 4, "y": 10, "oriented": true},
                                                {"x": 6, "y": 10, "oriented": true}]})";
    const Instance bin_packing = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}], )" + items);
    // Addresses are kept, not copies, because the check below is about identity: an equal but
    // different instance would fail it.
    std::vector<const Instance*> reported;
    OptimizeParameters parameters = silent_parameters();
    parameters.new_solution_callback = [&reported](const Output& output) {
        reported.push_back(&output.solution_pool.best().instance());
    };
    const Output output = optimize(bin_packing, parameters);
    const Solution& best = output.solution_pool.best();
    EXPECT_TRUE(best.feasible());
    EXPECT_EQ(best.number_of_items(), 3);
    // One bin for the 10 x 10 item and one for the pair, since 4 + 6 = 10 fills the width.
    EXPECT_EQ(best.number_of_bins(), 2);
    EXPECT_EQ(output.bin_packing_bound, 2);
    EXPECT_FALSE(output.is_proven_infeasible);
    // Without this the loop below would pass when the callback was never called.
    ASSERT_FALSE(reported.empty());
    for (const Instance* instance : reported)
        EXPECT_EQ(instance, &bin_packing) << "every report is a solution of the caller's instance";

    // Variable-sized bin packing adds the fixed bins' cost.
    const Instance variable_sized = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5, "cost": 7}], )" + items);
    const Output cost = optimize(variable_sized, silent_parameters());
    // Two bins at cost 7 each give 14, and the bound has to reach the same value.
    EXPECT_DOUBLE_EQ(cost.solution_pool.best().cost(), 14.0);
    EXPECT_DOUBLE_EQ(cost.variable_sized_bin_packing_bound, 14.0);
}

TEST(RectangleReductionOptimize, TheJobsSolveTheReducedInstanceUnlessTheReductionIsOff)
{
    // Two identical item types become one.
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 100, "y": 100}],
        "item_types": [{"x": 10, "y": 10, "profit": 1, "copies": 2}, {"x": 10, "y": 10, "profit": 1, "copies": 3}]})");
    // Guards both vectors, so the recording stays correct even if jobs run on several threads.
    std::mutex mutex;
    std::vector<ItemTypeId> item_types_seen;
    std::vector<bool> reduction_switches_seen;
    AlgorithmWrappers algorithms;
    // Records its arguments and adds no solution, so the test does not depend on any search
    // result.
    algorithms.tree_search = [&](const Instance& job_instance, const OptimizeParameters& job_parameters,
                                 AlgorithmFormatter&) {
        std::lock_guard lock(mutex);
        item_types_seen.push_back(job_instance.number_of_item_types());
        reduction_switches_seen.push_back(job_parameters.reduction_parameters.reduce);
    };
    // The same recorder serves all three algorithms, so the test need not know which of them
    // optimize() picks.
    algorithms.tree_search_maximal_spaces = algorithms.tree_search;
    algorithms.bar_relaxation = algorithms.tree_search;

    optimize(instance, silent_parameters(), algorithms);
    ASSERT_FALSE(item_types_seen.empty());
    // The expected vector takes its length from the recorded one: however many jobs ran, each must
    // have seen a single item type.
    EXPECT_EQ(item_types_seen, std::vector<ItemTypeId>(item_types_seen.size(), 1));
    // The switch arrives turned off in the jobs, so an already reduced instance is not reduced
    // again.
    EXPECT_EQ(reduction_switches_seen, std::vector<bool>(item_types_seen.size(), false));

    // The first run's entries must go, or they would mix with those of the second.
    item_types_seen.clear();
    OptimizeParameters off = silent_parameters();
    off.reduction_parameters.reduce = false;
    optimize(instance, off, algorithms);
    ASSERT_FALSE(item_types_seen.empty());
    // With the reduction off, both input types reach the jobs unmerged.
    EXPECT_EQ(item_types_seen, std::vector<ItemTypeId>(item_types_seen.size(), 2));
}

TEST(RectangleReductionOptimize, AReductionThatProvesInfeasibilityEndsTheCall)
{
    // Two full-height columns leave no room for the last item of the single bin.
    const Instance instance = read_instance(R"({"objective": "feasibility", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 5, "y": 10, "copies": 2, "oriented": true}, {"x": 3, "y": 3}]})");
    // Atomic because the callback may be called from several threads.
    std::atomic<int> jobs = 0;
    AlgorithmWrappers algorithms;
    algorithms.tree_search = [&jobs](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { ++jobs; };
    algorithms.tree_search_maximal_spaces = algorithms.tree_search;
    const Output output = optimize(instance, silent_parameters(), algorithms);
    EXPECT_TRUE(output.is_proven_infeasible);
    // The columns take 5 + 5 = 10, the whole width, so the 3 x 3 item cannot fit and no job may
    // start.
    EXPECT_EQ(jobs, 0);
}

}  // namespace
}  // namespace packing::rectangle
