/*
 * Checks what surrounds a search result: the Output record, the SolutionPool that ranks solutions,
 * and the AlgorithmFormatter that feeds both. The two helpers build a small instance and a ready
 * solution, which a test either adds to a pool directly or passes to a formatter. An accepted
 * update travels on into the output's pool, its JSON, the message stream and the callback, and may
 * raise the end flag. Recording gathers those side effects in one object, so a test can compare
 * what was stored with what was printed. The formatter works on the output it was given, so the
 * tests read results from that output.
 */
#include "rectangle/onedimensional/algorithm_formatter.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"
#include "rectangle/opttools/tests/report_lines.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace packing::onedimensional {
namespace {

using opttools::testing::line_with;
using opttools::testing::lines_of;

// Item types of lengths 1 and the given profits, in a bin of 100 (Knapsack) or as many bins
// of 10 as given (other objectives).
Instance make_instance(Objective objective, const std::vector<double>& profits, BinCount bins = 1)
{
    InstanceBuilder builder;
    // The objective is chosen first; it also decides the bin length below.
    builder.set_objective(objective);
    // Items have length 1, so ten of them fit in a bin of 10 and length never limits these tests;
    // the number of bins and the profits do.
    builder.set_bin_type_copies(builder.add_bin_type(objective == Objective::Knapsack ? 100 : 10), bins);
    for (const double profit : profits)
        builder.set_item_type_profit(builder.add_item_type(1), profit);
    return builder.build();
}

// Each given item type in a bin of its own (or all in one bin).
Solution packing_of(const Instance& instance, const std::vector<ItemTypeId>& items, bool one_bin = false)
{
    SolutionBuilder builder(instance);
    BinPos bin = -1;
    for (const ItemTypeId item : items) {
        // bin is -1 until the first item opens a bin. With one_bin it then stays put; without it a
        // new bin is opened for each item. An empty item list gives a solution without bins.
        if (bin == -1 || !one_bin)
            bin = builder.add_bin(0, 1);
        builder.add_item(bin, item);
    }
    return builder.build();
}

// Parameters writing to a string, recording JSON, counting callback calls.
struct Recording {
    // The parameters keep a pointer to messages and a callback that captures this, so a Recording
    // must stay where it was built. A copy would still write to the first object's stream and
    // counter.
    Recording()
    {
        parameters.messages_to_stdout = false;
        parameters.messages_streams = {&messages};
        parameters.json_output = true;
        parameters.new_solution_callback = [this](const Output&) { ++callbacks; };
    }
    // Declared before parameters, so it is destroyed after the object that holds its address.
    std::ostringstream messages;
    Parameters parameters;
    // Set before the constructor body runs, so the callback installed there counts from 0.
    int callbacks = 0;
};

TEST(OneDimensionalOutput, AFreshOutputHasTheEmptySolutionAndOpenBounds)
{
    const Instance instance = make_instance(Objective::BinPacking, {1});
    const Output output(instance);
    const nlohmann::json json = output.to_json();
    // The JSON library keeps infinity as a number in memory and writes null when dumping, so the
    // check has to look at the dumped text.
    EXPECT_NE(json.dump().find("\"KnapsackBound\":null"), std::string::npos);  // infinity
    // Minimising objectives start from a lower bound of 0, the counterpart of the infinite upper
    // bound of the knapsack.
    EXPECT_EQ(json["BinPackingBound"], 0);
    EXPECT_EQ(json["VariableSizedBinPackingBound"], 0);
    EXPECT_EQ(json["IsProvenInfeasible"], false);
    EXPECT_EQ(json["Time"], 0);
    EXPECT_EQ(json["Solution"]["NumberOfBins"], 0);
    // The six keys are the ones tested above. A new key in the JSON fails here until the test
    // covers it.
    EXPECT_EQ(json.size(), 6u);
    // best() can be asked before anything was added: it answers with a solution that has no bins
    // and an empty comment.
    EXPECT_EQ(output.solution_pool.best().number_of_different_bins(), 0);
    EXPECT_EQ(output.solution_pool.best_comment(), "");
}

TEST(OneDimensionalOutput, ReportShowsTheGapOfTheObjective)
{
    struct Case {
        std::int64_t bound;
        std::string gap;
    };
    const Instance instance = make_instance(Objective::BinPacking, {1, 1, 1}, 3);
    // The gap is relative to the primal bound. With 3 bins used and a bound of 2 it is (3 - 2) / 3
    // = 33.3333%; dividing by the bound would give 50%. With a bound of 3 it is 0%.
    for (const Case& test : std::vector<Case>{{2, "33.3333%"}, {3, "0%"}}) {
        Output output(instance);
        // Three items in three separate bins make the primal bound 3, which is why the instance is
        // built with three bins.
        output.solution_pool.add(packing_of(instance, {0, 1, 2}), "");
        output.bin_packing_bound = test.bound;
        std::ostringstream os;
        output.format(os);
        EXPECT_EQ(line_with(os.str(), "Gap: "), "Gap:                   " + test.gap);
        EXPECT_EQ(line_with(os.str(), "Primal bound: "), "Primal bound:          3");
        EXPECT_EQ(lines_of(os.str()).size(), 5u);
    }
    const Instance leftover_instance = make_instance(Objective::BinPackingWithLeftovers, {1});
    Output leftovers(leftover_instance);
    std::ostringstream os;
    leftovers.format(os);
    // The report for this objective has 2 lines, against the 5 of bin packing above.
    EXPECT_EQ(lines_of(os.str()).size(), 2u);
}

TEST(OneDimensionalSolutionPool, KeepsTheStrictlyBetterSolutionsWithTheCountsAsTieBreak)
{
    const Instance instance = make_instance(Objective::Knapsack, {5, 5, 4, 6});
    // With room for one solution, a tie has nowhere to go, so the pool keeps what it has unless
    // the newcomer ranks before it.
    SolutionPool<Instance, Solution> pool(instance, 1);
    std::vector<int> answers;
    for (const ItemTypeId item : {0, 1, 2, 3})
        answers.push_back(pool.add(packing_of(instance, {item}), "offer"));
    // add() answers 1 for a new best, 0 for a solution that enters behind the best and -1 for one
    // turned away. Offered profits 5, 5, 4, 6: the first 5 enters, the second only ties, 4 is
    // worse, and 6 takes over.
    EXPECT_EQ(answers, (std::vector<int>{1, -1, -1, 1}));
    EXPECT_EQ(pool.best().profit(), 6);
    EXPECT_EQ(pool.add(Solution(instance), ""), -1);

    // Room for three: equal profits enter when their counts differ, ordered by the counts.
    SolutionPool<Instance, Solution> roomy(instance, 3);
    EXPECT_EQ(roomy.add(packing_of(instance, {1}), ""), 1);
    EXPECT_EQ(roomy.add(packing_of(instance, {0}), ""), 0);  // counts (0, 1, ..) < (1, 0, ..): after it
    // The same item counts as the first solution, so this is a duplicate and is refused although a
    // place is still free.
    EXPECT_EQ(roomy.add(packing_of(instance, {1}), ""), -1);
    EXPECT_EQ(roomy.add(packing_of(instance, {3}), ""), 1);
    // The three places now hold the profits 6, 5 and 5, so the worst one is 5.
    EXPECT_EQ(roomy.solutions().size(), 3u);
    EXPECT_EQ(roomy.worst().profit(), 5);
}

TEST(OneDimensionalAlgorithmFormatter, OnlyANewBestSolutionPrintsRecordsAndCallsBack)
{
    const Instance instance = make_instance(Objective::Knapsack, {5, 4});
    Recording recording;
    Output output(instance);
    AlgorithmFormatter formatter(instance, recording.parameters, output);
    // The whole sequence from start to end is run because the checks below look at what it leaves
    // together: parameters, intermediary records and final output in the JSON, header and rows in
    // the text.
    formatter.start();
    formatter.print_header();
    formatter.update_solution(packing_of(instance, {0}), "first");
    // Profit 4 after 5 does not improve the pool. The update must leave no trace: no callback, no
    // JSON record and no printed row with its comment.
    formatter.update_solution(packing_of(instance, {1}), "worse");
    formatter.end();

    EXPECT_EQ(recording.callbacks, 1);
    EXPECT_EQ(output.json["IntermediaryOutputs"].size(), 1u);
    EXPECT_TRUE(output.json.contains("Parameters"));
    EXPECT_EQ(output.json["Output"]["Solution"]["ItemProfit"], 5);
    const std::string text = recording.messages.str();
    EXPECT_NE(text.find("OneDimensional"), std::string::npos);
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_EQ(text.find("worse"), std::string::npos);
    // Pins the column widths of the knapsack header, spaces included.
    EXPECT_NE(text.find("      Profit   # items                         Comment"), std::string::npos);
    // The knapsack bound is still infinite, so the best solution cannot meet it. Calling end()
    // does not raise the flag either.
    EXPECT_FALSE(formatter.ended());
}

TEST(OneDimensionalAlgorithmFormatter, TheEndFlagRisesWhenTheBestMeetsTheBound)
{
    {
        // Knapsack: a best profit equal to the bound within 1e-6, in either order.
        const Instance instance = make_instance(Objective::Knapsack, {5, 4});
        Recording recording;
        Output output(instance);
        AlgorithmFormatter formatter(instance, recording.parameters, output);
        formatter.update_knapsack_bound(9.000001);
        // Profit 5 is far from the bound of about 9, so the search has to go on.
        formatter.update_solution(packing_of(instance, {0}), "");
        EXPECT_FALSE(formatter.ended());
        // The instance has one bin, so both items share it. Their profit 5 + 4 = 9 is 1e-6 below
        // the bound, which still counts as meeting it.
        formatter.update_solution(packing_of(instance, {0, 1}, true), "");
        EXPECT_TRUE(formatter.ended());
    }
    {
        const Instance instance = make_instance(Objective::Knapsack, {5, 4});
        Recording recording;
        Output output(instance);
        AlgorithmFormatter formatter(instance, recording.parameters, output);
        formatter.update_solution(packing_of(instance, {0}), "");
        formatter.update_knapsack_bound(5);
        EXPECT_TRUE(formatter.ended());
        // One call for the solution and one for the bound: an improved bound is reported like an
        // improved solution.
        EXPECT_EQ(recording.callbacks, 2);
    }
    {
        // Bin packing: a bound above the bins of the instance proves it infeasible.
        const Instance instance = make_instance(Objective::BinPacking, {1, 1}, 2);
        Recording recording;
        // Silences the text only. The JSON record checked below is still written.
        recording.parameters.verbosity_level = 0;
        Output output(instance);
        AlgorithmFormatter formatter(instance, recording.parameters, output);
        // Three bins are needed at least and the instance has two, so no solution can exist.
        formatter.update_bin_packing_bound(3);
        EXPECT_TRUE(output.is_proven_infeasible);
        EXPECT_TRUE(formatter.ended());
        EXPECT_EQ(output.json["IntermediaryOutputs"].size(), 1u);
        EXPECT_EQ(recording.messages.str(), "");
        // A formatter over an output already proven infeasible starts ended.
        AlgorithmFormatter again(instance, recording.parameters, output);
        EXPECT_TRUE(again.ended());
    }
    {
        // Leftovers have no bound: only infeasibility ends the search.
        const Instance instance = make_instance(Objective::BinPackingWithLeftovers, {1});
        Recording recording;
        Output output(instance);
        AlgorithmFormatter formatter(instance, recording.parameters, output);
        formatter.print_header();
        formatter.update_solution(packing_of(instance, {0}), "");
        EXPECT_FALSE(formatter.ended());
        // A second output carrying the proof stands for another search's result. update_bounds
        // takes over its infeasibility flag, and that raises the end flag here.
        Output other(instance);
        other.is_proven_infeasible = true;
        formatter.update_bounds(other);
        EXPECT_TRUE(formatter.ended());
    }
}

TEST(OneDimensionalAlgorithmFormatter, RefusesToPrintObjectivesItCannotReport)
{
    // Instance, output and formatter can all be built with this objective; the refusal comes from
    // print_header.
    const Instance instance = make_instance(Objective::OpenDimensionX, {1});
    Recording recording;
    Output output(instance);
    AlgorithmFormatter formatter(instance, recording.parameters, output);
    EXPECT_EQ(rectangle::testing::refusal_text<std::logic_error>([&]() { formatter.print_header(); }),
              ": problem type 'OneDimensional' does not support objective \"OpenDimensionX\"");
}

TEST(OneDimensionalOptimizeParameters, CopiesTakeTheirOwnCallback)
{
    OptimizeParameters parameters;
    // Pins the default values, so that changing one is a deliberate step.
    EXPECT_EQ(parameters.not_anytime_tree_search_queue_size, 4096);
    EXPECT_EQ(parameters.items_per_bin_threshold, 16);
    EXPECT_TRUE(parameters.reduction_parameters.enabled);
    EXPECT_EQ(parameters.format_width(), 22);
    auto calls = std::make_shared<int>(0);
    // count lives inside the callback and is duplicated with it, while calls points to one integer
    // that all copies share. The shared integer shows which private count was written last.
    parameters.new_solution_callback = [calls, count = 0](const Output&) mutable { *calls = ++count; };
    // Copied before any call, so the copy's count is still 0. The original then counts to 2, and
    // the copy's first call overwrites that with 1. Shared state would have given 3.
    OptimizeParameters copy = parameters;
    const Instance instance = make_instance(Objective::Knapsack, {1});
    const Output output(instance);
    parameters.new_solution_callback(output);
    parameters.new_solution_callback(output);
    copy.new_solution_callback(output);
    EXPECT_EQ(*calls, 1);  // the copy counts from its own state
}

}  // namespace
}  // namespace packing::onedimensional
