/*
 * Feeds solutions, bounds and infeasibility to an AlgorithmFormatter and checks what reaches the
 * Output it was built on. The formatter writes into that caller-owned Output, so a test calls the
 * formatter and then reads the bounds, solution pool, time or JSON from the Output. Small
 * instances with a known optimum make the expected end state easy to work out: a run ends once the
 * best solution meets the bound or infeasibility is proven. A counter behind the new-solution
 * callback tells updates that changed something from those that did not.
 */
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using testing::text_after_signature;

// `items` unit squares that must all be packed into at most 4 unit bins.
Instance unit_squares(int items)
{
    // The item count is spliced into the JSON text. The four bin copies set the limits the tests
    // rely on: 3 items fit with a bin to spare, 4 items use every bin, and a bound of 5 bins
    // cannot be met.
    return read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "copies": 4}],
        "item_types": [{"x": 1, "y": 1, "copies": )" + std::to_string(items) + "}]}");
}

// One square per bin, `placed` of them.
Solution one_per_bin(const Instance& instance, int placed)
{
    SolutionBuilder builder(instance);
    // The value returned by add_bin goes straight into add_item, so each square lands at the
    // origin of the bin just opened. With `placed` below the item count the result is an
    // incomplete packing, which some tests want.
    for (int item = 0; item < placed; ++item)
        builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
    return builder.build();
}

Instance knapsack_with_profit(double profit)
{
    std::ostringstream document;
    // Seventeen significant digits carry a double through text unchanged. At the default six,
    // 99.99995 would be rounded and the tolerance test would run with another profit.
    document.precision(17);
    document << R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 10, "y": 10, "profit": )" << profit << "}]}";
    return read_instance(document.str());
}

// Silent parameters that count the callback's calls.
struct CountingParameters {
    OptimizeParameters parameters;
    int calls = 0;

    CountingParameters()
    {
        parameters.verbosity_level = 0;
        // The callback holds the address of this object, so a copy would go on counting into the
        // original. Keep the object in place and alive for as long as its parameters are used.
        parameters.new_solution_callback = [this](const Output&) { ++calls; };
    }
};

TEST(RectangleAlgorithmFormatter, AnOutputAlreadyProvenInfeasibleStartsEnded)
{
    const Instance instance = unit_squares(3);
    CountingParameters counting;
    Output output(instance);
    // The flag is set before the formatter is built, and no update follows: the constructor alone
    // has to take it over.
    output.is_proven_infeasible = true;
    const AlgorithmFormatter formatter(instance, counting.parameters, output);
    EXPECT_TRUE(formatter.ended());
}

TEST(RectangleAlgorithmFormatter, BinPackingEndsWhenTheBestSolutionMeetsTheBound)
{
    const Instance instance = unit_squares(3);
    CountingParameters counting;
    Output output(instance);
    AlgorithmFormatter formatter(instance, counting.parameters, output);
    EXPECT_FALSE(formatter.ended());
    // -1 stands for no complete packing so far, which keeps it apart from a real count of bins.
    EXPECT_EQ(formatter.best_feasible_number_of_bins(), -1);
    // A packing that leaves an item out has no bins that count.
    formatter.update_solution(one_per_bin(instance, 2), "two");
    EXPECT_EQ(formatter.best_feasible_number_of_bins(), -1);
    // Counting restarts here, so the totals below cover the complete packing and the bound updates
    // alone.
    counting.calls = 0;

    formatter.update_solution(one_per_bin(instance, 3), "three");
    EXPECT_EQ(formatter.best_feasible_number_of_bins(), 3);
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(output.solution_pool.best_comment(), "three");
    EXPECT_FALSE(formatter.ended());

    // Three bins are in use and no packing can use fewer than 3, so the solution is optimal. The
    // bound itself counts as news and brings the second callback.
    formatter.update_bin_packing_bound(3);
    EXPECT_EQ(output.bin_packing_bound, 3);
    EXPECT_EQ(counting.calls, 2);
    EXPECT_TRUE(formatter.ended());

    // Not an improvement: nothing stored, no callback.
    formatter.update_bin_packing_bound(2);
    // The bound is a lower one and may only rise: 2 after 3 is dropped, and the smaller value is
    // no sign of infeasibility either.
    EXPECT_EQ(output.bin_packing_bound, 3);
    EXPECT_EQ(counting.calls, 2);
    EXPECT_FALSE(output.is_proven_infeasible);
}

TEST(RectangleAlgorithmFormatter, ABinBoundAboveTheNumberOfBinsProvesInfeasibility)
{
    const Instance instance = unit_squares(3);
    CountingParameters counting;
    Output output(instance);
    AlgorithmFormatter formatter(instance, counting.parameters, output);
    // At least 5 bins would be needed while the instance offers 4, so no packing exists. No
    // solution has been given, so the end comes from the bound alone.
    formatter.update_bin_packing_bound(5);
    EXPECT_TRUE(output.is_proven_infeasible);
    EXPECT_TRUE(formatter.ended());

    // Infeasibility is stored once.
    formatter.update_infeasible();
    // The single call covers the bound and the infeasibility that follows from it; the repeated
    // report adds none.
    EXPECT_EQ(counting.calls, 1);
}

TEST(RectangleAlgorithmFormatter, KnapsackBoundMetWithinTheRelativeTolerance)
{
    struct Case {
        double profit;
        bool ends;
    };
    // Against a bound of 100, a profit of 99.99995 leaves a relative gap of 0.0000005 and counts
    // as met, while 99.9 leaves 0.001 and does not. The tolerance lies between the two; 100 is the
    // exact match.
    for (const Case c : {Case{99.99995, true}, Case{99.9, false}, Case{100.0, true}}) {
        const Instance instance = knapsack_with_profit(c.profit);
        CountingParameters counting;
        Output output(instance);
        AlgorithmFormatter formatter(instance, counting.parameters, output);
        formatter.update_solution(one_per_bin(instance, 1), "one");
        formatter.update_knapsack_bound(100);
        EXPECT_EQ(formatter.ended(), c.ends) << c.profit;
    }
}

TEST(RectangleAlgorithmFormatter, UpdatesThatImproveNothingAreSilent)
{
    const Instance instance = unit_squares(3);
    CountingParameters counting;
    // Moving the start back two seconds makes the elapsed time at least 2 without sleeping.
    counting.parameters.timer.start -= std::chrono::seconds(2);
    Output output(instance);
    AlgorithmFormatter formatter(instance, counting.parameters, output);

    // An incomplete packing against the (infeasible) empty solution: only the time moves.
    formatter.update_solution(one_per_bin(instance, 2), "partial");
    EXPECT_GE(output.time, 2.0);
    // Zero bins shows that the pool still holds its empty solution and the partial one was not
    // taken.
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0);
    // These values equal the bounds a new Output starts with, or lie below them in the case of -1.
    // A tie is no improvement, so the callback stays quiet.
    formatter.update_knapsack_bound(std::numeric_limits<double>::infinity());
    formatter.update_variable_sized_bin_packing_bound(0);
    formatter.update_open_dimension_x_bound(0);
    formatter.update_open_dimension_y_bound(-1);
    EXPECT_EQ(counting.calls, 0);
    EXPECT_FALSE(formatter.ended());
}

TEST(RectangleAlgorithmFormatter, UpdateBoundsMergesTheObjectivesBoundAndInfeasibility)
{
    const Instance instance = unit_squares(3);
    CountingParameters counting;
    Output output(instance);
    AlgorithmFormatter formatter(instance, counting.parameters, output);

    Output other(instance);
    other.bin_packing_bound = 2;
    // As an upper bound, 1 would be far tighter than the initial infinity, so merging it by
    // mistake would show in the check below.
    other.knapsack_bound = 1;  // not this objective's bound
    formatter.update_bounds(other);
    EXPECT_EQ(output.bin_packing_bound, 2);
    EXPECT_EQ(output.knapsack_bound, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(formatter.ended());

    // The bound stays at 2 this time, so the end can only come from the infeasibility flag.
    other.is_proven_infeasible = true;
    formatter.update_bounds(other);
    EXPECT_TRUE(output.is_proven_infeasible);
    EXPECT_TRUE(formatter.ended());
}

TEST(RectangleAlgorithmFormatter, JsonOutputRecordsParametersIntermediaryAndFinalOutputs)
{
    const Instance instance = unit_squares(1);
    CountingParameters counting;
    counting.parameters.json_output = true;
    Output output(instance);
    AlgorithmFormatter formatter(instance, counting.parameters, output);
    formatter.start();
    formatter.update_solution(one_per_bin(instance, 1), "one");
    formatter.update_bin_packing_bound(1);
    formatter.end();
    EXPECT_EQ(output.json["Parameters"]["VerbosityLevel"], 0);
    // One entry comes from the solution and one from the bound, in that order. The assertion stops
    // the test before entry 1 is read from a shorter list.
    ASSERT_EQ(output.json["IntermediaryOutputs"].size(), 2U);
    EXPECT_EQ(output.json["IntermediaryOutputs"][1]["BinPackingBound"], 1);
    EXPECT_EQ(output.json["Output"]["Solution"]["NumberOfBins"], 1);
}

TEST(RectangleAlgorithmFormatter, PrintsTheProgressTableOnItsMessageStream)
{
    const Instance instance = unit_squares(1);
    std::ostringstream messages;
    OptimizeParameters parameters;
    // Messages go to the string stream alone, where the text can be searched after the run.
    parameters.messages_to_stdout = false;
    parameters.messages_streams = {&messages};
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.print_header();
    formatter.update_solution(one_per_bin(instance, 1), "first");
    formatter.update_bin_packing_bound(1);
    formatter.end();
    const std::string text = messages.str();
    EXPECT_NE(text.find("        Time    Bins  Full waste (%)                         Comment\n"
                        "        ----    ----  --------------                         -------\n"),
              std::string::npos)
        << text;
    // The searched text begins inside the Bins column, because the time before it differs from run
    // to run. One unit square fills its unit bin, hence 0.00 waste.
    EXPECT_NE(text.find("    1            0.00                           first\n"), std::string::npos) << text;
    // The match stops right after the label for the same reason: the measured time cannot be
    // predicted.
    EXPECT_NE(text.find("Final statistics\n----------------\nTime (s):              "), std::string::npos) << text;
    EXPECT_NE(text.find("Primal bound:          1\nDual bound:            1\nGap:                   0%\n"),
              std::string::npos)
        << text;
}

TEST(RectangleAlgorithmFormatter, ObjectivesWithoutATableRaiseOnlyWhenPrinting)
{
    const Instance instance = read_instance(R"({"objective": "open-dimension-xy",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    OptimizeParameters silent;
    // With nothing to print, the unsupported objective must go unnoticed, so such instances can
    // still be handled silently.
    silent.verbosity_level = 0;
    Output output(instance);
    AlgorithmFormatter quiet(instance, silent, output);
    EXPECT_NO_THROW(quiet.print_header());

    std::ostringstream messages;
    OptimizeParameters verbose;
    verbose.messages_to_stdout = false;
    verbose.messages_streams = {&messages};
    AlgorithmFormatter loud(instance, verbose, output);
    try {
        loud.print_header();
        // FAIL leaves the test function by returning, so the handler below sees only what
        // print_header throws.
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(text_after_signature(error.what()),
                  ": problem type 'Rectangle' does not support objective \"OpenDimensionXY\"");
    }
}

TEST(RectangleAlgorithmFormatter, OutputJsonKeysAndNonFiniteBound)
{
    const Instance instance = unit_squares(1);
    Output output(instance);
    output.bin_packing_bound = 1;
    output.time = 0.5;
    const std::string text = output.to_json().dump();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. JSON has no number for infinity, so the untouched knapsack bound is written as null.
    // Time and the variable-sized bound sort after Solution and are therefore looked up by key
    // below.
    EXPECT_EQ(text.rfind(R"({"BinPackingBound":1,"IsProvenInfeasible":false,"KnapsackBound":null,)"
                         R"("OpenDimensionXBound":0,"OpenDimensionYBound":0,"Solution":{)",
                         0),
              0U)
        << text;
    EXPECT_EQ(output.to_json()["Time"], 0.5);
    EXPECT_EQ(output.to_json()["VariableSizedBinPackingBound"], 0.0);
}

// Many jobs report at once: every update is serialised, the best bound and solution win.
TEST(RectangleAlgorithmFormatter, ConcurrentUpdatesKeepTheBest)
{
    const Instance instance = unit_squares(4);
    CountingParameters counting;
    Output output(instance);
    AlgorithmFormatter formatter(instance, counting.parameters, output);
    // All threads share this one solution by reference; it is const and outlives them because they
    // are joined before the test returns.
    const Solution four = one_per_bin(instance, 4);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([&formatter, &four, thread]() {
            // The callback count does not depend on how the threads interleave. A thread offers 3
            // only after its own 2, and 2 after its own 1, so the stored bound climbs 1, 2, 3
            // without skipping. Bound 0 is no improvement, which leaves three bound callbacks out
            // of 32 bound updates.
            for (std::int64_t bound = 0; bound <= 3; ++bound) {
                formatter.update_bin_packing_bound(bound);
                formatter.update_solution(four, "thread " + std::to_string(thread));
                // The answer is not needed; the call makes reads of the end state overlap with
                // updates from other threads.
                static_cast<void>(formatter.ended());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The output and the plain int counter are read only after the joins, when no thread can still
    // be writing to them.
    EXPECT_EQ(output.bin_packing_bound, 3);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 4);
    // One callback for the first solution, one per bound step.
    EXPECT_EQ(counting.calls, 4);
    // Four bins against a bound of 3 leaves a gap, so the run stays open.
    EXPECT_FALSE(formatter.ended());
}

}  // namespace
}  // namespace packing::rectangle
