/*
 * Checks the records that go with a run: parameters, outputs and the AlgorithmFormatter that
 * updates and prints them. Helpers turn a record into report text, pad an expected line to its
 * column, and build one-row models whose solution value is also the row activity. The first tests
 * compare text reports and JSON for default and changed records. The later ones drive the
 * formatter through a sequence of calls, then look at the callbacks, the output it was given and
 * the captured messages.
 */
#include "rectangle/columngeneration/algorithm_formatter.hpp"
#include "rectangle/columngeneration/output.hpp"
#include "rectangle/columngeneration/parameters.hpp"
#include "rectangle/opttools/tests/report_lines.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace columngeneration {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using opttools::testing::line_with;
using opttools::testing::lines_of;

// Builds the expected line: the value starts at column "width", counted from the start of the
// label. "Time limit: " has 12 characters, so width 41 adds 29 spaces. The label must not be
// longer than the width, or the unsigned subtraction wraps round and the string constructor
// throws.
std::string padded(const std::string& label, int width, const std::string& value)
{
    return label + std::string(static_cast<std::size_t>(width) - label.size(), ' ') + value;
}

// A template, so that parameters and outputs share it; a record needs just a format method that
// accepts a stream.
template <typename Record>
std::string report_of(const Record& record)
{
    std::ostringstream report;
    record.format(report);
    return report.str();
}

// One row that needs an activity from 1 to 10, so that the empty solution is infeasible.
Model one_row_model(ObjectiveSense sense)
{
    Model model;
    model.objective_sense = sense;
    model.rows = {Row{"r", 1, 10, 0, 1, 0}};
    return model;
}

// Objective and row coefficient are both 1, so "value" is at once the column's value, the row
// activity and the objective value. With the one-row model, 1 to 10 is feasible, and an Integer
// column must also be integral.
Solution solution_of_value(const Model& model, double value, VariableType type = VariableType::Continuous)
{
    auto column = std::make_shared<Column>();
    column->type = type;
    column->objective_coefficient = 1;
    column->elements = {{0, 1}};
    return SolutionBuilder(model).add_column(column, value).build();
}

TEST(ColumnGenerationRecords, ParameterReportsPadEveryLabelToTheirWidth)
{
    // The report widths differ by record: 41 for the base parameters, 45 for column generation and
    // 39 for limited discrepancy search.
    const Parameters base;
    EXPECT_EQ(line_with(report_of(base), "Time limit:"), padded("Time limit: ", 41, "inf"));
    EXPECT_EQ(line_with(report_of(base), "Rounding heuristic:"), padded("Rounding heuristic: ", 41, "Never"));

    ColumnGenerationParameters column_generation;
    column_generation.linear_programming_solver = SolverName::Highs;
    column_generation.cutting_planes = ActivationMode::Always;
    // No name belongs to the number 9, so the report must print the label with nothing after it
    // rather than fail.
    column_generation.internal_diving = static_cast<ActivationMode>(9);
    column_generation.tabu.insert(std::make_shared<Column>());
    const std::string report = report_of(column_generation);
    // The four spaces of indentation are part of the label, so they count towards the width of 45.
    EXPECT_EQ(line_with(report, "    Verbosity level:"), padded("    Verbosity level: ", 45, "1"));
    EXPECT_EQ(line_with(report, "Cutting planes:"), padded("Cutting planes: ", 45, "Always"));
    EXPECT_EQ(line_with(report, "Internal diving:"), padded("Internal diving: ", 45, ""));
    EXPECT_EQ(line_with(report, "Linear programming solver:"), padded("Linear programming solver: ", 45, "Highs"));
    EXPECT_EQ(line_with(report, "Maximum number of cutting-plane iterations:"),
              padded("Maximum number of cutting-plane iterations: ", 45, "-1"));
    EXPECT_EQ(line_with(report, "Tabu size:"), padded("Tabu size: ", 45, "1"));
    // Taking the last line also pins which parameter ends the report.
    EXPECT_EQ(lines_of(report).back(), padded("Rounding heuristic infeasibility threshold: ", 45, "0.2"));

    // The text in "report" was made before this change, so a new one is needed below. The number 8
    // has no name and prints as nothing, while the JSON keeps the number itself.
    column_generation.linear_programming_solver = static_cast<SolverName>(8);
    EXPECT_EQ(line_with(report_of(column_generation), "Linear programming solver:"),
              padded("Linear programming solver: ", 45, ""));
    EXPECT_EQ(column_generation.to_json()["SolverName"], 8);

    LimitedDiscrepancySearchParameters search;
    search.continue_until_feasible = true;
    const std::string search_report = report_of(search);
    EXPECT_EQ(line_with(search_report, "Number of columns in the column pool:"),
              padded("Number of columns in the column pool: ", 39, "0"));
    EXPECT_EQ(lines_of(search_report).back(), padded("Continue until feasible: ", 39, "1"));
}

TEST(ColumnGenerationRecords, ParameterJsonAddsKeysToTheBase)
{
    ColumnGenerationParameters parameters;
    parameters.rounding_heuristic = ActivationMode::Initial;
    // Only the number of fixed columns reaches the JSON checked here, so an empty column will do.
    parameters.fixed_columns.emplace_back(std::make_shared<Column>(), 1.0);
    const nlohmann::json json = parameters.to_json();
    // JSON has no infinity, so the library writes an infinite number as null. The text from dump
    // is compared because the stored value is still a floating point number.
    EXPECT_EQ(json["TimeLimit"].dump(), "null");
    EXPECT_EQ(json["Messages"]["VerbosityLevel"], 1);
    // Enumerations are stored as numbers in the JSON, where the text report uses names.
    EXPECT_EQ(json["RoundingHeuristic"], 1);
    EXPECT_EQ(json["NumberOfFixedColumns"], 1u);
    EXPECT_EQ(json["SolverName"], 0);
    EXPECT_EQ(json["MaximumNumberOfIterations"], -1);
    EXPECT_EQ(json["ObjectiveCutoff"].dump(), "null");
    EXPECT_EQ(json["RoundingHeuristicInfeasibilityThreshold"], 0.2);

    const nlohmann::json search = LimitedDiscrepancySearchParameters{}.to_json();
    EXPECT_EQ(search["AutomaticStop"], false);
    EXPECT_TRUE(search.contains("NumberOfInitialCuts"));
    // The solver key belongs to the column generation parameters and not to the shared base, so
    // the search parameters must lack it.
    EXPECT_FALSE(search.contains("SolverName"));
}

// The row needs at least 1, so the empty solution is infeasible and the output counts as having no
// value. Value and bound then start at opposite infinities: inf and -inf when minimising, the
// reverse when maximising.
TEST(ColumnGenerationRecords, FreshOutputsHaveNoValueAndTheWorstBound)
{
    struct Case {
        ObjectiveSense sense;
        std::string value_text;
        double bound;
    };
    for (const Case& test_case : {Case{ObjectiveSense::Minimize, "inf", -kInf},
                                  Case{ObjectiveSense::Maximize, "-inf", kInf}}) {
        const Model model = one_row_model(test_case.sense);
        const ColumnGenerationOutput output(model);
        EXPECT_EQ(output.value_text(), test_case.value_text);
        EXPECT_EQ(output.bound, test_case.bound);
        EXPECT_EQ(output.absolute_gap(), kInf);
        EXPECT_EQ(output.relative_gap(), kInf);
        const nlohmann::json json = output.to_json();
        // Output values are stored as text, so infinity stays readable as "inf" here instead of
        // turning into null.
        EXPECT_EQ(json["Value"], test_case.value_text);
        EXPECT_EQ(json["Bound"], test_case.value_text == "inf" ? "-inf" : "inf");
        EXPECT_EQ(json["RelaxationSolutionIsFeasible"], false);
        EXPECT_EQ(json["NumberOfCuts"], 0u);
    }
}

TEST(ColumnGenerationRecords, OutputReportsAndGaps)
{
    const Model model = one_row_model(ObjectiveSense::Minimize);
    ColumnGenerationOutput output(model);
    output.solution = solution_of_value(model, 4);
    // The relative gap is the absolute gap divided by the bound. A zero bound gives infinity,
    // although the absolute gap is 4 - 0 = 4.
    output.bound = 0;
    EXPECT_EQ(output.absolute_gap(), 4);
    EXPECT_EQ(output.relative_gap(), kInf);
    const std::string report = report_of(output);
    EXPECT_EQ(line_with(report, "Value:"), padded("Value: ", 37, "4"));
    EXPECT_EQ(line_with(report, "Relative optimality gap (%):"), padded("Relative optimality gap (%): ", 37, "inf"));
    EXPECT_EQ(lines_of(report).back(), padded("Number of cuts: ", 37, "0"));

    output.bound = -2;  // the relative gap keeps the sign of the bound
    // The gap is 4 - (-2) = 6, and 6 / -2 = -3.
    EXPECT_EQ(output.relative_gap(), -3);

    const Model maximisation = one_row_model(ObjectiveSense::Maximize);
    LimitedDiscrepancySearchOutput search(maximisation);
    // A maximum discrepancy of -1 is the starting value, before any search has run.
    EXPECT_EQ(search.maximum_discrepancy, -1);
    const std::string search_report = report_of(search);
    EXPECT_EQ(line_with(search_report, "Maximum discrepancy:"), padded("Maximum discrepancy: ", 30, "-1"));
    EXPECT_EQ(line_with(search_report, "Value:"), padded("Value: ", 30, "-inf"));
    EXPECT_EQ(search.to_json()["NumberOfRootCuts"], 0u);

    const Output plain(model);
    EXPECT_EQ(lines_of(report_of(plain)).back(), padded("Number of new columns: ", 30, "0"));
}

TEST(ColumnGenerationRecords, FormatterKeepsOnlyBetterSolutionsAndBounds)
{
    for (const ObjectiveSense sense : {ObjectiveSense::Minimize, ObjectiveSense::Maximize}) {
        const Model model = one_row_model(sense);
        const double better = sense == ObjectiveSense::Minimize ? 3 : 7;
        const double worse = sense == ObjectiveSense::Minimize ? 7 : 3;
        ColumnGenerationParameters parameters;
        // Verbosity 0 silences the tables, but callbacks and JSON entries must still happen.
        parameters.verbosity_level = 0;
        int solutions = 0;
        int bounds = 0;
        parameters.new_solution_callback = [&solutions](const Output&) { ++solutions; };
        parameters.new_bound_callback = [&bounds](const Output&) { ++bounds; };
        ColumnGenerationOutput output(model);
        AlgorithmFormatter formatter(model, parameters, output);

        // The activity 1.5 satisfies the row, so integrality alone rejects this one. Were it
        // accepted, minimising would stay at 1.5 and count one solution instead of two.
        formatter.update_solution(solution_of_value(model, 1.5, VariableType::Integer));  // not integral
        formatter.update_solution(solution_of_value(model, 5));
        formatter.update_solution(solution_of_value(model, 5));
        formatter.update_solution(solution_of_value(model, worse));
        formatter.update_solution(solution_of_value(model, better));
        // The first 5 and the better value count. The repeated 5 and the worse value leave the
        // output alone and call nothing.
        EXPECT_EQ(solutions, 2);
        EXPECT_EQ(output.solution.objective_value(), better);

        // The first bound improves on the infinite start. The second is equal and the third weaker
        // (0 is below 1 when minimising, 10 above 9 when maximising), so the callback runs once.
        formatter.update_bound(sense == ObjectiveSense::Minimize ? 1 : 9);
        formatter.update_bound(sense == ObjectiveSense::Minimize ? 1 : 9);
        formatter.update_bound(sense == ObjectiveSense::Minimize ? 0 : 10);
        EXPECT_EQ(bounds, 1);
        // Two solutions and one bound give three entries in call order, so index 2 holds the
        // bound, stored as text.
        EXPECT_EQ(output.json["IntermediaryOutputs"].size(), 3u);
        EXPECT_EQ(output.json["IntermediaryOutputs"][2]["Bound"], sense == ObjectiveSense::Minimize ? "1" : "9");
    }
}

TEST(ColumnGenerationRecords, FormatterPrintsTablesOnlyWhenVerbose)
{
    const Model model = one_row_model(ObjectiveSense::Minimize);
    std::ostringstream messages;
    ColumnGenerationParameters parameters;
    parameters.messages_to_stdout = false;
    parameters.messages_streams = {&messages};
    parameters.verbosity_level = 0;
    {
        // A full run at verbosity 0 must print nothing while the JSON is still filled. It also
        // leaves the shared stream empty, so the lines read further down all come from the second
        // run.
        ColumnGenerationOutput output(model);
        AlgorithmFormatter formatter(model, parameters, output);
        formatter.start("Column generation");
        formatter.print_header();
        formatter.print_phase_header(true);
        formatter.print_column_generation_iteration(1, 2, 3.5, -kInf);
        formatter.update_solution(solution_of_value(model, 2));
        formatter.end();
        EXPECT_EQ(messages.str(), "");
        EXPECT_TRUE(output.json.contains("Parameters"));
        EXPECT_EQ(output.json["Output"]["Value"], "2");
        EXPECT_EQ(output.json["IntermediaryOutputs"].size(), 1u);
    }

    parameters.verbosity_level = 1;
    ColumnGenerationOutput output(model);
    AlgorithmFormatter formatter(model, parameters, output);
    formatter.start("Column generation");
    formatter.print_header();
    formatter.print_cutting_plane_header(12);
    formatter.print_phase_header(false);
    formatter.print_column_generation_iteration(1, 2, 3.5, -kInf);
    formatter.print_tree_search_header();
    formatter.update_solution(solution_of_value(model, 2));
    // Set directly instead of through update_bound, so no bound event is reported; print_node
    // takes the bound from the output.
    output.bound = 1.5;
    formatter.print_node(4, 2, 1, 1.75);
    formatter.end();
    const std::vector<std::string> lines = lines_of(messages.str());
    const std::vector<std::string> banner{"==========================================",
                                          "          ColumnGenerationEngine          ",
                                          "==========================================",
                                          "",
                                          "Model",
                                          "-----",
                                          "Objective sense:           Minimize"};
    // Guards the range below, which would run past the end if fewer than seven lines were printed.
    ASSERT_GT(lines.size(), banner.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), banner);
    // Matches whole lines and returns the end iterator when there is none, so each result is
    // asserted before it is dereferenced.
    const auto find = [&lines](const std::string& text) { return std::find(lines.begin(), lines.end(), text); };
    auto cutting_plane = find("Cutting plane 12");
    ASSERT_NE(cutting_plane, lines.end());
    EXPECT_EQ(*(cutting_plane + 1), "----------------");
    auto phase = find("Phase 2 (optimality)");
    ASSERT_NE(phase, lines.end());
    EXPECT_EQ(*(phase + 1), "--------------------");
    EXPECT_EQ(*(phase + 3), "        Time    Iter   # col        Value   Relaxation        Bound");
    // The time cell is 12 characters wide. Its first 8 pin zero whole seconds, and the next 4 are
    // skipped because they depend on the clock.
    EXPECT_EQ((phase + 5)->substr(0, 8), "       0");
    // No solution has been given yet at this point, so the value column shows inf.
    EXPECT_EQ((phase + 5)->substr(12), "       1       2          inf          3.5         -inf");
    auto tree = find("Tree search");
    ASSERT_NE(tree, lines.end());
    EXPECT_EQ(*(tree + 3), "        Time    Node   Depth    Disc       Value  Relaxation       Bound         Gap   (%)");
    // Value 2 and bound 1.5 come from the output, the rest from the arguments. The gap is 2 - 1.5
    // = 0.5, and 0.5 / 1.5 gives 33.33 percent.
    EXPECT_EQ((tree + 5)->substr(12), "       4       2       1           2        1.75         1.5         0.5 33.33");
    EXPECT_NE(find("Final statistics"), lines.end());
    EXPECT_EQ(lines.back(), "Number of columns:  1");
}

}  // namespace
}  // namespace columngeneration
