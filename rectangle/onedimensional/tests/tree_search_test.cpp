/*
 * Runs the tree search on instances whose optimum is known in advance and checks the answers, the
 * plan of runs and the handling of threads. tree_search_runs turns the objective, the mode and the
 * given guides into a list of runs; tree_search carries these out, on threads or one after
 * another, and gathers their solutions and bounds in one output. Bin packing instances are made by
 * cutting full bins into pieces, so the number of bins cut is the best possible. JobRunnerHooks
 * lets a test replace the start of a thread, to count the starts or to make one fail.
 */
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/tree_search.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace packing::onedimensional {
namespace {

// Bins of 100 cut into the given pieces: the optimum is the number of bins.
Instance cut_bins(Objective objective, const std::vector<std::vector<Length>>& bins, BinCount spare_bins = 2)
{
    // The pieces of a bin add up to 100, so the total length fills bins.size() bins completely and
    // fewer cannot hold it. Spare bins leave room for solutions that are worse than the optimum
    // but still feasible.
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.set_bin_type_copies(builder.add_bin_type(100), static_cast<BinCount>(bins.size()) + spare_bins);
    for (const auto& pieces : bins)
        for (const Length piece : pieces)
            builder.add_item_type(piece);
    return builder.build();
}

// Each row adds up to 100, for example 44 + 33 + 13 + 10, so the total is 600 and six bins are
// optimal.
const std::vector<std::vector<Length>> kSixBins = {{45, 30, 25},     {51, 27, 22},     {38, 34, 28},
                                                   {61, 21, 18},     {44, 33, 13, 10}, {40, 40, 20}};

// Common settings without printed messages. The time limit is a guard against a search that does
// not end by itself; tests override single fields afterwards.
TreeSearchParameters quiet(OptimizationMode mode = OptimizationMode::Anytime)
{
    TreeSearchParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = mode;
    parameters.not_anytime_queue_size = 64;
    parameters.timer.time_limit = 60;
    return parameters;
}

// Keeps the order of the runs, which the comparison below depends on.
std::vector<GuideId> guides_of(const std::vector<TreeSearchRun>& runs)
{
    std::vector<GuideId> guides;
    for (const TreeSearchRun& run : runs)
        guides.push_back(run.guide_id);
    return guides;
}

TEST(OneDimensionalTreeSearch, GuidesAndGrowthFactorsFollowTheObjectiveAndTheMode)
{
    struct Case {
        Objective objective;
        std::vector<GuideId> given;
        OptimizationMode mode;
        std::vector<GuideId> guides;
        std::vector<double> growth_factors;
    };
    // An empty list takes two default guides chosen by the objective. In anytime mode one or two
    // guides are run twice, first all of them with factor 1.33 and then all with 1.5, so two
    // guides make four runs. Three guides, or a mode that is not anytime, give one run per guide
    // with 1.5. Given guides keep their order, and duplicates stay: {6, 6, 1} makes three runs.
    const std::vector<Case> cases = {
        {Objective::Knapsack, {}, OptimizationMode::Anytime, {4, 5, 4, 5}, {1.33, 1.33, 1.5, 1.5}},
        {Objective::BinPackingWithLeftovers, {}, OptimizationMode::Anytime, {0, 1, 0, 1}, {1.33, 1.33, 1.5, 1.5}},
        {Objective::BinPacking, {}, OptimizationMode::Anytime, {0, 2, 0, 2}, {1.33, 1.33, 1.5, 1.5}},
        {Objective::VariableSizedBinPacking, {}, OptimizationMode::NotAnytime, {0, 2}, {1.5, 1.5}},
        {Objective::Feasibility, {7, 3}, OptimizationMode::Anytime, {7, 3, 7, 3}, {1.33, 1.33, 1.5, 1.5}},
        {Objective::BinPacking, {6, 6, 1}, OptimizationMode::Anytime, {6, 6, 1}, {1.5, 1.5, 1.5}},
    };
    for (const Case& test : cases) {
        const Instance instance = cut_bins(test.objective, {{50, 50}});
        TreeSearchParameters parameters = quiet(test.mode);
        parameters.guide_ids = test.given;
        // The order of the runs matters as well as their content, so both lists are compared as
        // sequences.
        const std::vector<TreeSearchRun> runs = tree_search_runs(instance, parameters);
        EXPECT_EQ(guides_of(runs), test.guides) << test.objective;
        std::vector<double> growth_factors;
        for (const TreeSearchRun& run : runs) {
            growth_factors.push_back(run.growth_factor);
            // Only the slower-growing runs search every order.
            EXPECT_EQ(run.canonical_order, run.growth_factor == 1.5) << test.objective;
        }
        EXPECT_EQ(growth_factors, test.growth_factors) << test.objective;
    }
}

TEST(OneDimensionalTreeSearch, FindsAndProvesTheOptimumOfCutBins)
{
    // All four modes must reach the same optimum, although they differ in how runs are scheduled.
    for (const OptimizationMode mode : {OptimizationMode::Anytime, OptimizationMode::NotAnytime,
                                        OptimizationMode::NotAnytimeDeterministic,
                                        OptimizationMode::NotAnytimeSequential}) {
        const Instance instance = cut_bins(Objective::BinPacking, kSixBins);
        std::vector<std::string> comments;
        TreeSearchParameters parameters = quiet(mode);
        // Collects the comment of the best solution at each report, so the last entry belongs to
        // the final best.
        parameters.new_solution_callback = [&comments](const Output& output) {
            comments.push_back(output.solution_pool.best_comment());
        };
        const TreeSearchOutput output = tree_search(instance, parameters);
        const Solution& best = output.solution_pool.best();
        EXPECT_TRUE(best.feasible()) << static_cast<int>(mode);
        // The pieces have a total length of 600, so six bins of 100 are the least possible.
        EXPECT_EQ(best.number_of_bins(), 6) << static_cast<int>(mode);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(comments.empty());
        // Only the shape of the comment is tested, "g " at the start and " q " further on, because
        // with several threads the run that finds the best solution may vary.
        EXPECT_EQ(comments.back().substr(0, 2), "g ") << comments.back();
        EXPECT_NE(comments.back().find(" q "), std::string::npos) << comments.back();
    }
}

TEST(OneDimensionalTreeSearch, KnapsackFillsTheBinsWithTheMostProfit)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(10);
    // Taking the best profit per length first leads astray: 8 / 6 is the highest ratio, but 6 + 4
    // yields 8 + 3 = 11. The two items of 5 fill the bin as well and yield 12.
    for (const auto& [length, profit] : std::vector<std::pair<Length, double>>{{6, 8}, {5, 6}, {5, 6}, {4, 3}}) {
        const ItemTypeId item = builder.add_item_type(length);
        builder.set_item_type_profit(item, profit);
    }
    const Instance instance = builder.build();
    const TreeSearchOutput output = tree_search(instance, quiet());
    // No copies were set for the bin type, and the optimum of 12 is that of a single bin.
    EXPECT_EQ(output.solution_pool.best().profit(), 12);
    EXPECT_EQ(output.knapsack_bound, 12);  // a complete pass proves it
}

TEST(OneDimensionalTreeSearch, AnUnsupportedObjectiveFailsOnceEveryRunHasEnded)
{
    const Instance instance = cut_bins(Objective::OpenDimensionX, {{50, 50}});
    TreeSearchParameters parameters = quiet();
    // Three guides make three runs, two of them on threads of their own. An exception that left a
    // thread function would end the program, so it has to be carried over to the caller to be
    // caught here.
    parameters.guide_ids = {0, 1, 2};
    const std::string message = rectangle::testing::message_of<std::logic_error>(
        [&]() { tree_search(instance, parameters); });
    const std::string ending = "does not support objective 'OpenDimensionX'.";
    // Without this check the unsigned subtraction below would wrap around for a short message.
    ASSERT_GE(message.size(), ending.size());
    // Only the end of the message is compared; what stands before it is left open.
    EXPECT_EQ(message.substr(message.size() - ending.size()), ending);
}

TEST(OneDimensionalTreeSearch, DeterministicRunsGiveTheSameAnswerEveryTime)
{
    const Instance instance = cut_bins(Objective::BinPacking, kSixBins, 3);
    TreeSearchParameters parameters = quiet(OptimizationMode::NotAnytimeDeterministic);
    // A small queue and four different guides give the runs a chance to find different solutions,
    // so the choice between them has to be settled by a fixed rule.
    parameters.not_anytime_queue_size = 8;
    parameters.guide_ids = {0, 1, 2, 3};
    std::string first;
    // Repeated because a dependence on timing may not show in a single run.
    for (int run = 0; run < 20; ++run) {
        const TreeSearchOutput output = tree_search(instance, parameters);
        // Comment, solution and bound are joined into one string, so a change in any of the three
        // is seen.
        const std::string answer = output.solution_pool.best_comment() + " "
                                   + output.solution_pool.best().to_json().dump() + " "
                                   + std::to_string(output.bin_packing_bound);
        if (run == 0)
            first = answer;
        EXPECT_EQ(answer, first) << "run " << run;
    }
}

TEST(OneDimensionalTreeSearch, TheSequentialModeStartsNoThread)
{
    const Instance instance = cut_bins(Objective::BinPacking, kSixBins);
    for (const OptimizationMode mode : {OptimizationMode::NotAnytimeSequential, OptimizationMode::NotAnytime}) {
        // Declared inside the loop, so each mode counts from 0.
        std::atomic<int> started = 0;
        JobRunnerHooks hooks;
        // The hook takes the place of thread creation and has to return a running thread. The job
        // is copied into that thread.
        hooks.start_thread = [&started](const AlgorithmJob& job) {
            ++started;
            return std::thread(job);
        };
        TreeSearchParameters parameters = quiet(mode);
        const TreeSearchOutput output = tree_search(instance, parameters, hooks);
        EXPECT_EQ(output.solution_pool.best().number_of_bins(), 6);
        // Every run but the last gets a thread of its own.
        EXPECT_EQ(started.load(), mode == OptimizationMode::NotAnytimeSequential ? 0 : 1);
    }
}

TEST(OneDimensionalTreeSearch, AThreadThatCannotStartEndsTheStartedRunsFirst)
{
    // Large enough that an unstopped anytime search would run to its time limit.
    std::vector<std::vector<Length>> bins;
    // The four pieces always add up to 100: bin % 13 and bin % 7 are each added once and
    // subtracted once, leaving 17 + 23 + 31 + 29. Their lengths vary from bin to bin.
    for (int bin = 0; bin < 40; ++bin)
        bins.push_back({17 + bin % 13, 23, 31 - bin % 7, 29 - bin % 13 + bin % 7});
    const Instance instance = cut_bins(Objective::BinPacking, bins, 0);
    TreeSearchParameters parameters = quiet();
    // Raised well above the usual limit, so a first run that was not told to stop would hold up
    // the test visibly.
    parameters.timer.time_limit = 600;
    // Three runs need two threads: the first one starts, the second one fails.
    parameters.guide_ids = {0, 1, 2};
    int calls = 0;
    JobRunnerHooks hooks;
    hooks.start_thread = [&calls](const AlgorithmJob& job) {
        // Imitates the error std::thread reports when the system has no thread to give. The first
        // run is then already searching and must be stopped and joined before the exception
        // leaves, since destroying a joinable std::thread terminates the program.
        if (++calls == 2)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(job);
    };
    EXPECT_THROW(tree_search(instance, parameters, hooks), std::system_error);
    // After the failure no further start is attempted.
    EXPECT_EQ(calls, 2);
}

TEST(OneDimensionalTreeSearch, EachGuideWritesItsOwnSearchTreeFiles)
{
    const Instance instance = cut_bins(Objective::BinPacking, {{50, 50}}, 0);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "onedimensional_tree_search_test";
    // Files left by an earlier, interrupted run would satisfy the check below, so the folder is
    // emptied first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TreeSearchParameters parameters = quiet(OptimizationMode::NotAnytimeSequential);
    parameters.guide_ids = {4};
    // A prefix and not a folder: guide and queue size are appended to it, which gives
    // tree_guide_4_q_1.json for guide 4 and a queue of 1.
    parameters.json_search_tree_path = (folder / "tree").string();
    tree_search(instance, parameters);
    EXPECT_TRUE(std::filesystem::exists(folder / "tree_guide_4_q_1.json"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace packing::onedimensional
