/*
 * Checks a heuristic that fills bins one after another by solving a knapsack over the items left,
 * repeats each pattern as often as the copies allow, and then adjusts the item values for the next
 * iteration. Most tests supply a simple knapsack solver through RecordingSolver, which logs the
 * calls and the profits offered, so that iterations, patterns and values can be followed by hand.
 * What a sub-solve returns determines the next sub-instance, and the profits of one iteration show
 * the corrections made after the previous one. The last test runs the two optimiser jobs built on
 * the heuristic with real knapsack solves.
 */
#include "rectangle/algorithms/sequential_value_correction.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::message_of;
using testing::read_instance;
using Parameters = SequentialValueCorrectionParameters<Instance, Solution, Output>;
using Result = SequentialValueCorrectionOutput<Instance, Solution, Output>;
using Pool = SolutionPool<Instance, Solution>;

Result solve(const Instance& instance, const OneBinSubproblemSolve<Instance, Solution>& kp_solve, const Parameters& parameters)
{
    return sequential_value_correction<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(
        instance, kp_solve, parameters);
}

// A limit of -1 means no limit, so a test that passes it relies on another reason to stop: no item
// types, a solution in two bins, or the timer. An exponent of 1 makes the initial values equal to
// the areas, which keeps them easy to compute.
Parameters silent(std::int64_t maximum_number_of_iterations, double initial_value_exponent = 1.1)
{
    Parameters parameters;
    parameters.verbosity_level = 0;
    parameters.maximum_number_of_iterations = maximum_number_of_iterations;
    parameters.initial_value_exponent = initial_value_exponent;
    return parameters;
}

// A knapsack solver whose answers are easy to follow: the copies of the sub-instance's item
// types in id order, side by side along x at y = 0, as long as they fit into its one bin.
Pool side_by_side(const Instance& knapsack)
{
    const Rectangle bin = knapsack.bin_type(0).rect;
    SolutionBuilder builder(knapsack);
    const BinPos bin_pos = builder.add_bin(0, 1);
    Length x = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < knapsack.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = knapsack.item_type(item_type_id);
        for (ItemCount copy = 0; copy < item_type.copies; ++copy) {
            // The break ends the copies of this item type alone; a narrower type later on is still
            // tried. Widths 6, 3 and 5 in a bin of 10 give 6 and 3, and the 5 is left out because
            // 9 + 5 = 14, whatever its profit is.
            if (x + item_type.rect.x > bin.x || item_type.rect.y > bin.y)
                break;
            builder.add_item(bin_pos, item_type_id, {x, 0}, false);
            x += item_type.rect.x;
        }
    }
    Pool pool(knapsack, 1);
    // The solution is added even when no item fitted; it then holds one empty bin.
    pool.add(builder.build(), "");
    return pool;
}

// Counts the sub-solves and remembers the item profits of every sub-instance.
struct RecordingSolver {
    // Tests may replace this function to give special answers. It is looked up at each call, so it
    // can be set before or after solver() is called.
    std::function<Pool(const Instance&)> solve = side_by_side;
    int calls = 0;
    std::vector<std::vector<Profit>> profits;

    OneBinSubproblemSolve<Instance, Solution> solver()
    {
        return [this](const Instance& knapsack) {
            // Counted before the solve, so a replaced function reads the number of the current
            // call, starting from 1.
            ++calls;
            // The reference is valid until the next call appends an entry, so it is filled right
            // here. Positions are the item type ids of the sub-instance.
            std::vector<Profit>& call_profits = profits.emplace_back();
            for (const ItemType& item_type : knapsack.item_types())
                call_profits.push_back(item_type.profit);
            return solve(knapsack);
        };
    }
};

// Three bins' worth of 10 x 10 items: never two bins or fewer, so only the limit stops a run.
const std::string kThreeFullBins = R"({"objective": "bin-packing",
    "bin_types": [{"x": 10, "y": 10, "copies": 5}],
    "item_types": [{"x": 10, "y": 10, "copies": 3}]})";

TEST(RectangleSequentialValueCorrection, AnInstanceWithoutItemTypesIsNotIterated)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10}]})");
    RecordingSolver kp;
    int reports = 0;
    Parameters parameters = silent(-1);
    parameters.new_solution_callback = [&reports](const Output&) { ++reports; };
    const Result output = solve(instance, kp.solver(), parameters);
    EXPECT_EQ(output.number_of_iterations, 0);
    EXPECT_TRUE(output.patterns.empty());
    // The pool still has a best solution to return, one without bins, although nothing was
    // reported.
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0);
    EXPECT_EQ(kp.calls, 0);
    EXPECT_EQ(reports, 0);
}

// One sub-solve is enough per iteration: its pattern holds one item, and 3 copies left allow it to
// be used 3 times. The limits thus give 0, 1 and 3 calls, and with limit 0 not even a first
// solution is built.
TEST(RectangleSequentialValueCorrection, TheIterationLimitIsTestedBeforeEachIteration)
{
    struct Case {
        std::int64_t limit;
        int reports;
        int sub_solves;
    };
    const Instance instance = read_instance(kThreeFullBins);
    for (const Case& test : {Case{0, 0, 0}, Case{1, 1, 1}, Case{3, 3, 3}}) {
        RecordingSolver kp;
        std::vector<std::string> comments;
        Parameters parameters = silent(test.limit);
        // Every iteration's solution is as good as the first, so only "iteration 0" is kept.
        parameters.new_solution_callback = [&comments](const Output& output) {
            comments.push_back(output.solution_pool.best_comment());
        };
        const Result output = solve(instance, kp.solver(), parameters);
        EXPECT_EQ(output.number_of_iterations, test.limit);
        EXPECT_EQ(kp.calls, test.sub_solves) << test.limit;
        // Each iteration stores its pattern again, even though the three are alike here; the list
        // is not reduced to distinct patterns.
        EXPECT_EQ(output.patterns.size(), static_cast<std::size_t>(test.sub_solves));
        EXPECT_EQ(comments, std::vector<std::string>(test.reports > 0 ? 1 : 0, "iteration 0")) << test.limit;
        if (test.limit > 0) {
            // One pattern of one item, repeated over three bins.
            const Solution& best = output.solution_pool.best();
            EXPECT_EQ(best.number_of_bins(), 3);
            EXPECT_EQ(best.number_of_different_bins(), 1);
            EXPECT_EQ(best.bin(0).copies, 3);
        }
    }
}

// The first knapsack takes two items of width 5, and its pattern is used twice, which covers the 4
// copies. The limit is off, so the run ends because of the two bins. The count remains 0, since
// the return comes before the finished iteration is counted.
TEST(RectangleSequentialValueCorrection, BinPackingInTwoBinsStopsAfterTheFirstIteration)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 4}],
        "item_types": [{"x": 5, "y": 10, "copies": 4}]})");
    RecordingSolver kp;
    const Result output = solve(instance, kp.solver(), silent(-1));
    EXPECT_EQ(kp.calls, 1);
    EXPECT_EQ(output.number_of_iterations, 0);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 2);
    EXPECT_EQ(output.solution_pool.best().number_of_items(), 4);
    EXPECT_EQ(output.solution_pool.best_comment(), "iteration 0");
}

TEST(RectangleSequentialValueCorrection, ABinIntoWhichNothingFitsStaysEmpty)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}],
        "item_types": [{"x": 10, "y": 10, "copies": 2}]})");
    RecordingSolver kp;
    // The first call returns a pool to which nothing was added, and later calls pack as usual. The
    // counter already includes the current call, hence the comparison with 1.
    kp.solve = [&kp](const Instance& knapsack) { return kp.calls == 1 ? Pool(knapsack, 1) : side_by_side(knapsack); };
    const Result output = solve(instance, kp.solver(), silent(1));
    const Solution& best = output.solution_pool.best();
    ASSERT_EQ(best.number_of_different_bins(), 2);
    EXPECT_TRUE(best.bin(0).items.empty());
    // The empty bin uses up one of the 3 bins and does not end the iteration; the 2 that remain
    // take one item each.
    EXPECT_EQ(best.bin(0).copies, 1);
    EXPECT_EQ(best.bin(1).items.size(), 1U);
    EXPECT_EQ(best.bin(1).copies, 2);
    EXPECT_EQ(best.number_of_items(), 2);
    // The empty answer left no pattern behind.
    EXPECT_EQ(output.patterns.size(), 1U);
}

// Three item types with one copy each, not one type with three: each pattern can then be placed
// once, and the iteration needs a sub-solve per bin. With three copies of one type the first
// pattern would fill three bins, and there would be no second call during which to stop.
TEST(RectangleSequentialValueCorrection, AnEndDuringASubSolveDropsTheIteration)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}],
        "item_types": [{"x": 10, "y": 10}, {"x": 10, "y": 10}, {"x": 10, "y": 10}]})");
    std::atomic<bool> end = false;
    RecordingSolver kp;
    kp.solve = [&kp, &end](const Instance& knapsack) {
        // The flag is raised inside the second sub-solve, which still returns a valid bin. The
        // heuristic must test the timer after the call and discard the answer along with the
        // half-built solution.
        if (kp.calls == 2)
            end = true;
        return side_by_side(knapsack);
    };
    int reports = 0;
    Parameters parameters = silent(-1);
    // The timer keeps the address of the flag, so the flag has to outlive the run.
    parameters.timer.add_end_boolean(&end);
    parameters.new_solution_callback = [&reports](const Output&) { ++reports; };
    const Result output = solve(instance, kp.solver(), parameters);
    EXPECT_EQ(kp.calls, 2);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(output.number_of_iterations, 0);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0);
    // The pattern of the first bin was stored; the second sub-solve's answer was not used.
    EXPECT_EQ(output.patterns.size(), 1U);
}

// The pattern needs 2 copies and 1 is left, so it could be placed 1 / 2 = 0 times. Going on with 0
// would add no bin and leave the same items, so the heuristic throws.
TEST(RectangleSequentialValueCorrection, APatternThatCannotBePlacedOnceIsABookkeepingError)
{
    // A solver that answers for another instance: two copies of an item type of which one is left.
    const Instance two_copies = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 10, "copies": 2}]})");
    const Instance one_left = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}], "item_types": [{"x": 5, "y": 10}]})");
    RecordingSolver kp;
    kp.solve = [&two_copies](const Instance&) { return side_by_side(two_copies); };
    const std::string message = message_of<std::logic_error>([&] { solve(one_left, kp.solver(), silent(1)); });
    // The message contains the signature of the function with its template arguments, so its
    // start, the function name and the end are compared, not the whole text.
    EXPECT_THAT(message, ::testing::StartsWith("packing::SequentialValueCorrectionOutput<"));
    EXPECT_THAT(message, ::testing::HasSubstr(" packing::sequential_value_correction("));
    EXPECT_THAT(message, ::testing::EndsWith("]; number_of_copies: 0."));
}

// Values after the first iteration, read from the profits of the second iteration's
// knapsack. One 10 x 10 bin takes items of 6 and 3 along x (area 90, waste 10); the item of 5
// is left out.
TEST(RectangleSequentialValueCorrection, ValuesMoveTowardsTheSpaceTheCopiesConsumed)
{
    struct Case {
        std::string objective;
        std::vector<Profit> second_iteration_profits;
    };
    // The text starts with the quote that closes the objective's name, which is put in front of it
    // for each case.
    const std::string bins_and_items = R"(",
        "bin_types": [{"x": 10, "y": 10, "copies": 1}],
        "item_types": [{"x": 6, "y": 10, "profit": 12}, {"x": 3, "y": 10, "profit": 3},
                       {"x": 5, "y": 10, "profit": 50}]})";
    // Charged: 60 + 10 * 60 / 90 and 30 + 10 * 30 / 90.
    const double charged_0 = 60.0 + 10.0 * 60.0 / 90.0;
    const double charged_1 = 30.0 + 10.0 * 30.0 / 90.0;
    // The new value is half the old one plus half the charge. For the first item the charge is 60
    // + 6.67 = 66.67 and the value 63.33; the second gets 31.67, and the one left out 25 + 5000 =
    // 5025, which pushes it to the front next time. Under the knapsack objective the charge is
    // first multiplied by the profit per area: 0.2 x 66.67 = 13.33 gives 12.67, and 0.1 x 33.33 =
    // 3.33 gives 3.17.
    const std::vector<Case> cases = {
        // Initial values are the areas (exponent 1); the item left out is charged 100 bins.
        {"bin-packing", {0.5 * 60 + 0.5 * charged_0, 0.5 * 30 + 0.5 * charged_1, 0.5 * 50 + 0.5 * 100 * 100}},
        // Initial values are the profits, corrected by profit per area; unpacked types keep theirs.
        {"knapsack", {0.5 * 12 + 0.5 * (12.0 / 60) * charged_0, 0.5 * 3 + 0.5 * (3.0 / 30) * charged_1, 50}},
    };
    for (const Case& test : cases) {
        const Instance instance = read_instance(R"({"objective": ")" + test.objective + bins_and_items);
        RecordingSolver kp;
        // Two iterations with one bin each, so two sub-solves: the first sees the initial values,
        // the second the corrected ones.
        solve(instance, kp.solver(), silent(2, 1.0));
        ASSERT_EQ(kp.profits.size(), 2U) << test.objective;
        // The second iteration starts again from the full demand, so the three item types are
        // present and positions equal the original ids.
        ASSERT_EQ(kp.profits[1].size(), 3U) << test.objective;
        for (std::size_t position = 0; position < 3; ++position)
            EXPECT_NEAR(kp.profits[1][position], test.second_iteration_profits[position], 1e-9)
                << test.objective << " item type " << position;
    }
}

// The two jobs of the optimiser, each alone, on a bin-packing instance the optimiser itself
// solves bin by bin as knapsacks.
TEST(RectangleSequentialValueCorrectionJobs, ReportToTheFormatterWithTheirComments)
{
    struct Case {
        bool single_knapsack;
        OptimizationMode mode;
        std::string comment;
    };
    // Three bins, each filled by one item of each type.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 6}],
        "item_types": [{"x": 4, "y": 10, "copies": 3}, {"x": 6, "y": 10, "copies": 3}]})");
    const std::vector<Case> cases = {
        {true, OptimizationMode::NotAnytimeSequential, "SSK q 2048"},
        {false, OptimizationMode::NotAnytimeSequential, "SVC it 0"},
        {false, OptimizationMode::NotAnytime, "SVC it 0"},
    };
    for (const Case& test : cases) {
        // Wrappers and parameters are created anew for each case, so a job or flag set for one
        // case cannot carry over into the next.
        AlgorithmWrappers algorithms;
        OptimizeParameters parameters;
        parameters.verbosity_level = 0;
        parameters.optimization_mode = test.mode;
        parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
        // A job needs both its function and its flag. The two functions fill different slots and
        // report under different prefixes, which the comment of the best solution tells apart.
        if (test.single_knapsack) {
            algorithms.sequential_single_knapsack = run_sequential_value_correction;
            parameters.use_sequential_single_knapsack = true;
        } else {
            algorithms.sequential_value_correction = run_sequential_value_correction_2;
            parameters.use_sequential_value_correction = true;
        }
        const Output output = optimize(instance, parameters, algorithms);
        const Solution& best = output.solution_pool.best();
        EXPECT_EQ(best.number_of_items(), instance.number_of_items()) << test.comment;
        EXPECT_TRUE(best.feasible()) << test.comment;
        // The items cover 3 x 40 + 3 x 60 = 300, exactly three bins of 100, so no solution can use
        // fewer and a packing with waste would need a fourth.
        EXPECT_EQ(best.number_of_bins(), 3) << test.comment;
        EXPECT_EQ(output.solution_pool.best_comment(), test.comment);
    }
}

}  // namespace
}  // namespace packing::rectangle
