/*
 * Checks the text and JSON reports of the parameter and output records, and how the algorithm
 * formatter fills an output. No search runs here: the tests set fields and add nodes by hand, over
 * a scheme without children. The text checks compare padding to the exact column, and the JSON
 * checks look up keys from both base and derived records. The formatter test makes its calls in
 * the order of a run (start, header, solutions, progress line, end), then reads the results from
 * the output's JSON and from a string stream.
 */
#include "rectangle/opttools/tests/report_lines.hpp"
#include "rectangle/treesearch/algorithm_formatter.hpp"
#include "rectangle/treesearch/output.hpp"
#include "rectangle/treesearch/parameters.hpp"
#include "toy_scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace treesearch {
namespace {

using testing::ToyChild;
using testing::ToyNode;
using testing::ToyScheme;

ToyScheme no_children()
{
    return ToyScheme([](const ToyNode&) { return std::vector<ToyChild>{}; });
}

using opttools::testing::line_with;
using opttools::testing::lines_of;

TEST(TreeSearchRecords, ReportsPadEveryLabelToTheWidthOfTheRecord)
{
    // This record's width is 37, and the value starts right after it: "Time limit:" has 11
    // characters, so 26 spaces follow. The inherited lines use that width too, because the base's
    // format asks the virtual format_width.
    IterativeBeamSearch2Parameters<ToyScheme> parameters;
    parameters.growth_factor = 1.5;
    std::ostringstream report;
    parameters.format(report);
    EXPECT_EQ(line_with(report.str(), "Time limit:"), std::string("Time limit:") + std::string(26, ' ') + "inf");
    EXPECT_EQ(line_with(report.str(), "Maximum size of the solution pool:"),
              "Maximum size of the solution pool:   1");
    EXPECT_EQ(line_with(report.str(), "Has goal:"), std::string("Has goal:") + std::string(28, ' ') + "0");
    EXPECT_EQ(line_with(report.str(), "Growth factor:"), std::string("Growth factor:") + std::string(23, ' ') + "1.5");
    EXPECT_EQ(line_with(report.str(), "Global history:"), std::string("Global history:") + std::string(22, ' ') + "0");

    // The base record on its own pads to 23: 11 characters of "Has cutoff:" and 12 spaces.
    Parameters<ToyScheme> base;
    std::ostringstream base_report;
    base.format(base_report);
    EXPECT_EQ(line_with(base_report.str(), "Has cutoff:"), std::string("Has cutoff:") + std::string(12, ' ') + "0");

    // The pool of each output keeps a pointer to this scheme, so the scheme must outlive them. The
    // pool is seeded with the root, which is why the reports below show a value of 0 although no
    // solution was added.
    ToyScheme scheme = no_children();
    IterativeBeamSearch2Output<ToyScheme> output(scheme, 1);
    output.number_of_nodes_generated = 12;
    std::ostringstream output_report;
    output.format(output_report);
    // Comparing the whole list also fixes the order: the two lines of the base output come first,
    // then the counts.
    EXPECT_EQ(lines_of(output_report.str()),
              (std::vector<std::string>{"Value:" + std::string(31, ' ') + "0", "Time:" + std::string(32, ' ') + "0",
                                        "Number of nodes generated:           12",
                                        "Number of nodes added:" + std::string(15, ' ') + "0",
                                        "Number of nodes processed:" + std::string(11, ' ') + "0",
                                        "Number of nodes expanded:" + std::string(12, ' ') + "0",
                                        "Maximum size of the queue:" + std::string(11, ' ') + "0"}));
    // The plain output pads to 30 instead of 37, so "Value:" is followed by 24 spaces here and by
    // 31 above.
    Output<ToyScheme> plain(scheme, 1);
    std::ostringstream plain_report;
    plain.format(plain_report);
    EXPECT_EQ(lines_of(plain_report.str()).front(), "Value:" + std::string(24, ' ') + "0");
}

TEST(TreeSearchRecords, JsonFormsAddTheirKeysToTheBase)
{
    IterativeBeamSearch2Parameters<ToyScheme> parameters;
    // The JSON tells just whether a goal is set, so a default node is enough.
    parameters.goal = std::make_shared<ToyNode>();
    const nlohmann::json json = parameters.to_json();
    EXPECT_EQ(json["MaximumSizeOfTheSolutionPool"], 1);
    EXPECT_EQ(json["HasGoal"], true);
    EXPECT_EQ(json["HasCutoff"], false);
    EXPECT_EQ(json["MaximumNumberOfNodesExpanded"], -1);
    EXPECT_EQ(json["GrowthFactor"], 2.0);
    EXPECT_EQ(json["MinimumSizeOfTheQueue"], 1);
    EXPECT_EQ(json["MaximumSizeOfTheQueue"], 100000000);
    EXPECT_EQ(json["GlobalHistory"], false);
    EXPECT_TRUE(json.contains("TimeLimit"));

    ToyScheme scheme = no_children();
    IterativeBeamSearch2Output<ToyScheme> output(scheme, 1);
    auto best = std::make_shared<ToyNode>();
    best->leaf = true;
    best->value = 1234567.5;
    output.solution_pool.add(best);
    output.time = 2.5;
    output.number_of_nodes_expanded = 7;
    const nlohmann::json output_json = output.to_json();
    // The value is stored as text with six significant digits, so 1234567.5 becomes "1.23457e+06",
    // while the time below stays a number.
    EXPECT_EQ(output_json["Value"], "1.23457e+06");
    EXPECT_EQ(output_json["Time"], 2.5);
    EXPECT_EQ(output_json["NumberOfNodesExpanded"], 7);
    EXPECT_EQ(output_json["NumberOfNodesGenerated"], 0);
    EXPECT_EQ(output_json["MaximumSizeOfTheQueue"], 0);
}

TEST(TreeSearchRecords, TheFormatterRecordsNewBestNodesAndProgress)
{
    ToyScheme scheme = no_children();
    IterativeBeamSearch2Parameters<ToyScheme> parameters;
    std::ostringstream messages;
    parameters.messages_to_stdout = false;
    parameters.messages_streams = {&messages};
    int callbacks = 0;
    parameters.new_solution_callback = [&callbacks](const Output<ToyScheme>&) { ++callbacks; };
    // With room for two nodes, the pool starts with the root. Adding 4 fills it as the new best, 3
    // then pushes out the root without becoming best, and 9 pushes out 3 as the new best. That
    // makes two callbacks and two intermediary outputs.
    IterativeBeamSearch2Output<ToyScheme> output(scheme, 2);
    AlgorithmFormatter<ToyScheme> formatter(scheme, parameters, output);
    formatter.start("Iterative beam search 2");
    formatter.print_header();

    auto leaf = [](double value) {
        auto node = std::make_shared<ToyNode>();
        node->leaf = true;
        node->value = value;
        return node;
    };
    formatter.update_solution(leaf(4));
    formatter.update_solution(leaf(3));  // kept, not a new best
    formatter.update_solution(leaf(9));
    EXPECT_EQ(callbacks, 2);
    ASSERT_EQ(output.json["IntermediaryOutputs"].size(), 2U);
    EXPECT_EQ(output.json["IntermediaryOutputs"][1]["Value"], "9");
    EXPECT_EQ(output.json["IntermediaryOutputs"][1]["Time"], 0.0);  // no progress line yet
    EXPECT_EQ(output.json["Parameters"]["GrowthFactor"], 2.0);

    formatter.print("q 1");
    formatter.end();
    EXPECT_TRUE(output.json["Output"].contains("NumberOfNodesAdded"));
    const std::vector<std::string> lines = lines_of(messages.str());
    const std::vector<std::string> banner = {"======================================",
                                             "           TreeSearchEngine           ",
                                             "======================================",
                                             "",
                                             "Algorithm",
                                             "---------",
                                             "Iterative beam search 2"};
    // The range built below reads as many lines as the banner has, so a shorter report must end
    // the test here.
    ASSERT_GT(lines.size(), banner.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(banner.size())), banner);
    const auto header = std::find(lines.begin(), lines.end(),
                                  std::string(7, ' ') + "Time" + std::string(27, ' ') + "Value" + std::string(25, ' ')
                                      + "Comment");
    // The iterator is dereferenced next, so a missing header must stop the test.
    ASSERT_NE(header, lines.end());
    // One line stands between the header and the first progress line.
    const std::string progress = *(header + 2);
    EXPECT_EQ(progress.size(), 11U + 32 + 32);
    // The last 64 characters are the value and comment columns; the time in front of them varies
    // from run to run.
    EXPECT_EQ(progress.substr(progress.size() - 64), std::string(31, ' ') + "9" + std::string(29, ' ') + "q 1");
    EXPECT_EQ(progress.substr(7, 1), ".");  // three decimals in 11 columns
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Final statistics"), lines.end());

    // Silent: the time is still set.
    IterativeBeamSearch2Parameters<ToyScheme> silent;
    silent.verbosity_level = 0;
    silent.messages_to_stdout = false;
    IterativeBeamSearch2Output<ToyScheme> silent_output(scheme, 1);
    AlgorithmFormatter<ToyScheme> silent_formatter(scheme, silent, silent_output);
    // The time starts at 0, so it is set to -1 first: a result of 0 or more then proves that print
    // wrote it.
    silent_output.time = -1;
    silent_formatter.print("q 1");
    EXPECT_GE(silent_output.time, 0.0);
}

}  // namespace
}  // namespace treesearch
