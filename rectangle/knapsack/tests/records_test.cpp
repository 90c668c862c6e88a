/*
 * Checks what the parameter and output records print and export as JSON, and when
 * AlgorithmFormatter lets a new value, solution or bound into the Output. The formatter is built
 * on a Parameters and an Output and writes its accepted changes into that Output, which the tests
 * read back afterwards. Text reports are captured in string streams and searched line by line with
 * line_with, so the exact padding counts.
 */
#include "rectangle/knapsack/algorithm_formatter.hpp"
#include "rectangle/knapsack/instance.hpp"
#include "rectangle/knapsack/output.hpp"
#include "rectangle/knapsack/parameters.hpp"
#include "rectangle/opttools/tests/report_lines.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace knapsack {
namespace {

using opttools::testing::line_with;

// Items 0 and 1 give profit 11 at weight 9, items 0 and 2 give 12 at weight 10, and all three
// weigh 15, above the capacity. The formatter test relies on these sums.
Instance small_instance()
{
    IntegerProfitInstanceBuilder builder;
    builder.set_capacity(10);
    builder.add_item(6, 4);
    builder.add_item(5, 5);
    builder.add_item(6, 6);
    return builder.build();
}

std::string report_of(const opttools::Parameters& parameters)
{
    std::ostringstream text;
    parameters.format(text);
    return text.str();
}

TEST(KnapsackParameters, ReportThePrimalDualFieldsAfterTheBase)
{
    const DynamicProgrammingPrimalDualParameters parameters;
    const std::string report = report_of(parameters);
    // The value starts after 37 characters whatever the label: 8 + 29, 9 + 28, 23 + 14 and 12 +
    // 25.
    EXPECT_EQ(line_with(report, "Greedy: "), std::string("Greedy: ") + std::string(29, ' ') + "1");
    EXPECT_EQ(line_with(report, "Pairing: "), std::string("Pairing: ") + std::string(28, ' ') + "0");
    EXPECT_EQ(line_with(report, "Partial solution size: "), std::string("Partial solution size: ") + std::string(14, ' ') + "64");
    EXPECT_EQ(line_with(report, "Time limit: "), std::string("Time limit: ") + std::string(25, ' ') + "inf");

    // Starting from the base record's JSON and adding three keys shows that the derived record
    // keeps the base fields and adds nothing else.
    nlohmann::json expected = opttools::Parameters().to_json();
    expected["Greedy"] = true;
    expected["Pairing"] = false;
    expected["PartialSolutionSize"] = 64;
    EXPECT_EQ(parameters.to_json(), expected);
    EXPECT_EQ(Parameters().to_json(), opttools::Parameters().to_json());
    EXPECT_EQ(Parameters().format_width(), 23);
    EXPECT_EQ(GreedyParameters().to_json()["HasPartialSort"], false);
}

TEST(KnapsackOutput, ReportsGapsAndRecursiveCalls)
{
    const Instance instance = small_instance();
    DynamicProgrammingPrimalDualOutput output(instance);
    output.value = 9;
    output.bound = 12;
    output.number_of_recursive_calls = 2;
    const nlohmann::json json = output.to_json();
    EXPECT_EQ(json["Bound"], 12);
    EXPECT_EQ(json["HasSolution"], false);  // the stored empty solution does not reach 9
    EXPECT_EQ(json["AbsoluteOptimalityGap"], 3.0);
    // The gap is taken relative to the bound: (12 - 9) / 12 = 0.25. The text report shows the same
    // number as a percentage, 25.
    EXPECT_DOUBLE_EQ(json["RelativeOptimalityGap"].get<double>(), 0.25);
    EXPECT_EQ(json["NumberOfRecursiveCalls"], 2);
    EXPECT_EQ(json["Solution"], (nlohmann::json{{"NumberOfItems", 0}, {"Feasible", true}, {"Weight", 0}, {"Profit", 0}}));

    std::ostringstream text;
    output.format(text);
    EXPECT_EQ(line_with(text.str(), "Relative optimality gap (%): "), "Relative optimality gap (%):  25");
    EXPECT_EQ(line_with(text.str(), "Number of recursive calls: "), "Number of recursive calls:    2");
}

TEST(KnapsackAlgorithmFormatter, TakesASolutionOfEqualValueOnlyWhenTheValueWasRaisedBeyondTheStoredOne)
{
    const Instance instance = small_instance();
    Parameters parameters;
    parameters.verbosity_level = 0;
    int callbacks = 0;
    parameters.new_solution_callback = [&callbacks](const Output&) { ++callbacks; };
    Output output(instance);
    AlgorithmFormatter formatter(parameters, output);

    Solution first(instance);
    first.add(0);
    first.add(1);  // profit 11
    formatter.update_solution(first, "first");
    EXPECT_EQ(output.value, 11);
    Solution equal(instance);
    equal.add(1);
    equal.add(0);
    formatter.update_solution(equal, "equal");
    // The second solution has the same profit and the value still equals the stored profit, so
    // neither the output nor the callback count changes.
    EXPECT_EQ(callbacks, 1);

    // Raises the value to 12 while the stored solution stays at 11. This is the second callback,
    // and it opens the gap that the next solutions are tested against.
    formatter.update_value(12, "raised");
    Solution lower(instance);
    lower.add(0);  // profit 6: below the value
    formatter.update_solution(lower, "lower");
    Solution heavy(instance);
    // All items together have profit 17, more than the value, so it is the weight that keeps this
    // solution out.
    heavy.fill();  // infeasible
    formatter.update_solution(heavy, "heavy");
    EXPECT_EQ(output.solution.profit(), 11);
    EXPECT_EQ(callbacks, 2);

    // The value stands above the stored solution: a solution that reaches it is taken, and
    // then one of equal profit no longer is.
    Solution reaching(instance);
    reaching.add(0);
    reaching.add(2);  // profit 12
    formatter.update_solution(reaching, "reaching");
    EXPECT_EQ(output.solution.profit(), 12);
    formatter.update_solution(reaching, "again");
    EXPECT_EQ(callbacks, 3);

    // A bound of 18 causes no callback; the one for 12 brings the count from 3 to 4.
    formatter.update_bound(18, "not lower");
    formatter.update_bound(12, "lower");
    EXPECT_EQ(output.bound, 12);
    EXPECT_EQ(callbacks, 4);
    EXPECT_TRUE(output.json.is_null());  // JSON only on request
}

TEST(KnapsackAlgorithmFormatter, PrintsTheBannerTheTableAndTheFinalStatistics)
{
    const Instance instance = small_instance();
    std::ostringstream messages;
    Parameters parameters;
    parameters.messages_to_stdout = false;
    // The record stores the stream's address, so messages must outlive the formatter.
    parameters.messages_streams = {&messages};
    parameters.json_output = true;
    Output output(instance);
    AlgorithmFormatter formatter(parameters, output);
    formatter.start("Test algorithm");
    formatter.print_header();
    formatter.update_value(7, "a comment");
    formatter.end();

    const std::string text = messages.str();
    // rfind with start position 0 can match only at the beginning, so this tests that the banner
    // comes first.
    EXPECT_EQ(text.rfind(std::string(36, '=') + "\n           KnapsackEngine           \n", 0), 0U) << text;
    EXPECT_EQ(line_with(text, "Capacity:"), "Capacity:             10");
    EXPECT_NE(text.find("\nTest algorithm\n"), std::string::npos);
    const std::string row = line_with(text, "       0.000");
    // The sum of the column widths, 122. The row is found by its first column, a time padded to 12
    // characters.
    EXPECT_EQ(row.size(), 12U + 6 + 24 + 24 + 16 + 8 + 32);
    // The comment is right-aligned in the last column: 23 spaces + 9 letters = 32.
    EXPECT_NE(text.find(std::string(23, ' ') + "a comment\n"), std::string::npos);
    EXPECT_NE(text.find("Final statistics\n----------------\nValue: "), std::string::npos);
    // Raising the value to 7 stored no solution, so the profit printed is that of the empty one.
    EXPECT_EQ(line_with(text, "Profit:"), "Profit:           0");
    EXPECT_EQ(output.json["IntermediaryOutputs"].size(), 1U);
    EXPECT_EQ(output.json["Output"]["Value"], 7);
    EXPECT_TRUE(output.json.contains("Parameters"));
}

}  // namespace
}  // namespace knapsack
