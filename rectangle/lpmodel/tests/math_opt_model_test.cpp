/*
 * Checks the MPS writer against exact expected text, the refusals of writer and solver against
 * their messages, and the objective evaluation against sums worked by hand. The last test joins
 * the parts: it solves small models with this library's solver, writes each to a temporary file
 * and has installed outside programs solve that file. An error in the written text that moves the
 * optimum would show there as a disagreement. Two helpers turn a model into text and a refusal
 * into its bare message.
 */
#include "rectangle/lpmodel/math_opt_model.hpp"
#include "rectangle/lpmodel/solver.hpp"
#include "rectangle/lpmodel/tests/independent_solvers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace lpmodel {
namespace {

constexpr double kInf = MathOptModel::kInfinity;

std::string mps_text(const MathOptModel& model)
{
    std::ostringstream os;
    write_mps(model, os);
    return os.str();
}

// Returns the message of a std::invalid_argument, or an empty string when the call throws nothing.
// Another exception type is not caught and fails the test.
std::string error_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::invalid_argument& error) {
        const std::string what = error.what();
        // Messages may start with the signature of the throwing function, as in load:
        // "...MathOptModel&): model is not...". Cutting after "): " keeps the expectations free of
        // the compiler's spelling of signatures.
        const auto colon = what.find("): ");
        return colon == std::string::npos ? what : what.substr(colon + 3);
    }
    return "";
}

TEST(MpsWriter, OneFreeContinuousVariableWithoutRows)
{
    MathOptModel model(1, 0, 0);
    model.variables_lower_bounds[0] = 0;
    // The variable is in no row and costs 0, yet its column is expected with an explicit zero
    // entry; otherwise the file would not mention it at all.
    EXPECT_EQ(mps_text(model), "NAME\nROWS\n N  COST\nCOLUMNS\n    x0  COST  0\nRHS\nENDATA\n");
}

TEST(MpsWriter, IntegerMarkersRangesAndObjectiveName)
{
    // Two integer variables, then a continuous one; a range row, an equality and a row that
    // bears the objective's name; a maximisation.
    MathOptModel model;
    model.objective_direction = ObjectiveDirection::Maximize;
    // Typed Integer, but with bounds 0 and 1 it is expected as a BV line, like a binary.
    model.add_variable(0, 1, Integer, 3);
    // The zero objective coefficient is left out of the column, so the line of x1 starts with c0.
    model.add_variable(0, 10, Integer, 0);
    model.add_variable(-kInf, kInf, Continuous, 1.5);
    // A row with two finite bounds becomes an L row with the upper bound as right-hand side and
    // the width as range: 5 and 5 − 2 = 3.
    model.add_constraint({0, 1}, {1, 2}, 2, 5);
    model.add_constraint({1, 2}, {1, -1}, 3, 3);
    // A row without finite bounds becomes a further N row and gets no RHS entry. The coefficient
    // 0.1 is expected with seventeen significant digits, enough to read back the same double.
    model.add_constraint({2}, {0.1}, -kInf, kInf);
    // The second row takes the name COST, so the objective row has to move to COST_.
    model.constraints_names = {"c0", "COST", "c2"};
    EXPECT_EQ(mps_text(model),
              "NAME\n"
              "OBJSENSE\n MAX\n"
              "ROWS\n N  COST_\n L  c0\n E  COST\n N  c2\n"
              "COLUMNS\n"
              "    MARKER    'MARKER'                 'INTORG'\n"
              "    x0  COST_  3  c0  1\n"
              "    x1  c0  2  COST  1\n"
              "    MARKER    'MARKER'                 'INTEND'\n"
              "    x2  COST_  1.5  COST  -1\n"
              "    x2  c2  0.10000000000000001\n"
              "RHS\n"
              "    RHS       c0  5  COST  3\n"
              "RANGES\n"
              "    RNG       c0  3\n"
              "BOUNDS\n"
              " BV BND       x0\n"
              " UP BND       x1  10\n"
              " FR BND       x2\n"
              "ENDATA\n");
}

TEST(MpsWriter, BoundKinds)
{
    MathOptModel model;
    model.add_variable(2, 2, Continuous, 1);      // FX
    model.add_variable(-kInf, 4, Continuous, 1);  // MI then UP
    model.add_variable(-3, kInf, Continuous, 1);  // LO then PL
    // An integer column without an upper bound gets its PL line spelled out, because some MPS
    // readers otherwise assume an upper limit of 1 for columns between the markers.
    model.add_variable(0, kInf, Integer, 1);      // PL only
    const std::string text = mps_text(model);
    // The match runs from the BOUNDS heading to ENDATA, so a surplus or misplaced bound line fails
    // it too.
    EXPECT_NE(text.find("BOUNDS\n FX BND       x0  2\n MI BND       x1\n UP BND       x1  4\n"
                        " LO BND       x2  -3\n PL BND       x2\n PL BND       x3\nENDATA\n"),
              std::string::npos)
        << text;
    // A last integer variable closes its marker.
    EXPECT_NE(text.find("    x3  COST  1\n    MARKER    'MARKER'                 'INTEND'\nRHS\n"), std::string::npos);
}

TEST(MpsWriter, RefusesBeforeWriting)
{
    MathOptModel model;
    model.add_variable(0, 1, Continuous, 1);
    model.add_variable(0, 1, Continuous, 1);
    // The valid name comes first: the stream can stay empty only if the names are checked before
    // the first line is written.
    model.variables_names = {"a", "a b"};
    std::ostringstream os;
    EXPECT_EQ(error_text([&] { write_mps(model, os); }),
              "name \"a b\" contains whitespace and cannot be represented in free-format MPS.");
    EXPECT_TRUE(os.str().empty());

    MathOptModel quadratic;
    quadratic.add_variable(0, 1, Continuous, 1);
    // A single term, 1 × x0 × x0, is enough to make the model non-linear.
    quadratic.objective_quadratic_variables_1 = {0};
    quadratic.objective_quadratic_variables_2 = {0};
    quadratic.objective_quadratic_coefficients = {1};
    EXPECT_EQ(error_text([&] { write_mps(quadratic, os); }),
              "model is not an MILP; MPS format only supports linear / mixed-integer-linear models.");
    EXPECT_TRUE(os.str().empty());

    Solver solver;
    EXPECT_EQ(error_text([&] { load(solver, quadratic); }), "model is not an MILP; HiGHS only supports MILP models.");
    // The refused model must not have been stored.
    EXPECT_FALSE(solver.loaded());

    MathOptModel with_function;
    with_function.add_variable(0, 1, Continuous, 1);
    // The function returns 0 with no gradient; its mere presence makes the model non-linear.
    with_function.objective_function = [](const std::vector<double>&) { return FunctionOutput{}; };
    EXPECT_EQ(error_text([&] { load(solver, with_function); }), "model is not an MILP; HiGHS only supports MILP models.");

    // This model still holds the name with white space, so the expected message shows that a file
    // that cannot be opened is reported ahead of a bad name.
    EXPECT_EQ(error_text([&] { write_mps(model, std::string("/nonexistent-folder/model.mps")); }),
              "unable to open file \"/nonexistent-folder/model.mps\" for writing.");
}

TEST(MathOptModelObjective, LinearQuadraticExpressionAndFunction)
{
    MathOptModel model;
    model.add_variable(0, 10, Continuous, 2);
    model.add_variable(0, 10, Continuous, -1);
    // The linear part is 2 × 3 − 1 × 4 = 2.
    const std::vector<double> x = {3, 4};
    EXPECT_DOUBLE_EQ(model.objective_value(x), 2.0);
    model.objective_quadratic_variables_1 = {0};
    model.objective_quadratic_variables_2 = {1};
    // Adds 0.5 × x0 × x1 = 0.5 × 3 × 4 = 6.
    model.objective_quadratic_coefficients = {0.5};
    EXPECT_DOUBLE_EQ(model.objective_value(x), 2.0 + 6.0);
    // + v k: x[1] + 2.5; then "-" with operands read in prefix order.
    model.objective_expression_operators = {'+', 'v', 'k'};
    // The operator takes two operands and the leaves none. A variable leaf reads its index, and a
    // constant leaf its value, at its own position: index 1 at position 1, 2.5 at position 2.
    model.objective_expression_arities = {2, 0, 0};
    model.objective_expression_variables = {0, 1, 0};
    model.objective_expression_constants = {0, 0, 2.5};
    EXPECT_DOUBLE_EQ(model.objective_value(x), 8.0 + 6.5);
    // This replaces the sum, so the total starts again from 8. The result is 10 − x0 = 7; operands
    // taken in reverse would give −7.
    model.objective_expression_operators = {'-', 'k', 'v'};
    model.objective_expression_constants = {0, 10, 0};
    model.objective_expression_variables = {0, 0, 0};
    EXPECT_DOUBLE_EQ(model.objective_value(x), 8.0 + 7.0);
    // The callable part adds 3 × 100 to the 15 of the other parts; its gradient stays empty, as
    // only the value counts here.
    model.objective_function = [](const std::vector<double>& values) { return FunctionOutput{values[0] * 100, {}}; };
    EXPECT_DOUBLE_EQ(model.objective_value(x), 15.0 + 300.0);
}

// Models that use every part of the MPS text: the files the writer produces give the optimum
// that this engine's solver finds to two independent programs as well.
TEST(MpsWriter, IndependentSolversAgreeOnTheOptimum)
{
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas below capture nothing.
        MathOptModel (*build)();
    };
    const Case cases[] = {
        {"knapsack: binaries, a range row, an equality, a bounded continuous slack",
         [] {
             MathOptModel model;
             model.objective_direction = ObjectiveDirection::Maximize;
             const std::vector<double> profits = {10, 13, 7, 8, 4};
             const std::vector<double> weights = {5, 7, 4, 4, 2};
             std::vector<std::int32_t> all;
             for (std::size_t j = 0; j < profits.size(); ++j)
                 all.push_back(model.add_variable(0, 1, Binary, profits[j]));
             const std::int32_t slack = model.add_variable(0, 3.5, Continuous, 0.5);
             model.add_constraint(all, weights, 2, 13);
             model.add_constraint({0, slack}, {1, 1}, -kInf, 3);
             // Exactly one of items 1 and 2 is taken. The best choice is items 1, 3 and 4, weight
             // 7 + 4 + 2 = 13, with slack 3: 13 + 8 + 4 + 0.5 × 3 = 26.5.
             model.add_constraint({1, 2}, {1, 1}, 1, 1);
             return model;
         }},
        {"minimised: every bound kind, integers between continuous variables, a zero right-hand side",
         [] {
             MathOptModel model;
             const std::int32_t fixed = model.add_variable(2, 2, Continuous, 1);
             const std::int32_t below = model.add_variable(-kInf, 4, Continuous, -1);
             const std::int32_t above = model.add_variable(-3, kInf, Continuous, 1);
             const std::int32_t count = model.add_variable(0, kInf, Integer, 1);
             const std::int32_t shift = model.add_variable(-3, 7, Integer, 2);
             const std::int32_t unbounded = model.add_variable(-kInf, kInf, Continuous, 0);
             model.add_constraint({above, below}, {1, 1}, 2.5, kInf);
             model.add_constraint({count, above}, {1, 1}, 0.7, kInf);
             model.add_constraint({unbounded, fixed}, {1, -1}, 1.5, 1.5);
             model.add_constraint({unbounded, count}, {1, 1}, -kInf, 10);
             model.add_constraint({shift, below}, {1, 1}, -1, kInf);
             // Keeps above at 2 or less. The optimum is 2 − 4 + 0.7 − 6 = −7.3, with below at 4
             // and shift at −3. Several points reach it, such as above 0.7 with count 0 or above
             // −0.3 with count 1, so only objective values can be compared.
             model.add_constraint({fixed, above}, {1, -1}, 0, kInf);
             return model;
         }},
        {"named: a row named COST, a free row, a variable without entries, an integer last",
         [] {
             MathOptModel model;
             model.objective_direction = ObjectiveDirection::Maximize;
             const std::int32_t width = model.add_variable(0, 3.2, Continuous, 3);
             const std::int32_t height = model.add_variable(0, kInf, Continuous, 2);
             // Neither a row nor the objective uses this variable, but the file must still declare
             // it.
             model.add_variable(0, 1, Continuous, 0);
             const std::int32_t count = model.add_variable(0, 2, Integer, 5);
             model.variables_names = {"width", "height", "idle", "count"};
             model.add_constraint({width, height}, {1, 1}, -kInf, 4.5);
             model.add_constraint({width, count}, {1, 1}, -kInf, kInf);
             // With count 2 and width 3.2 this row leaves 2.05 for 3 × height, so the optimum is
             // 9.6 + 10 + 2 × 2.05 / 3, about 20.967.
             model.add_constraint({width, height, count}, {1, 3, 2}, 1, 9.25);
             model.constraints_names = {"COST", "spare", "area"};
             return model;
         }},
        {"linear: coefficients that need all seventeen digits",
         [] {
             MathOptModel model;
             const std::int32_t x = model.add_variable(0, 5.123456789, Continuous, 0.1);
             const std::int32_t y = model.add_variable(0, kInf, Continuous, 0.7);
             // The only case without an integer variable, so it goes through run_linear. The
             // optimum is 0.22 at x = 2.2, y = 0.
             model.add_constraint({x, y}, {0.3, 0.1}, 1.0 / 3.0, kInf);
             model.add_constraint({x, y}, {1, 1}, 2.2, kInf);
             return model;
         }},
    };
    bool checked = false;
    int index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const MathOptModel model = test.build();
        Solver solver;
        load(solver, model);
        // A fatal check, since the values are needed for the comparison below.
        ASSERT_EQ(run(solver), kModelStatusOptimal);
        // Evaluated from the returned values and not taken from the solver's own figure, so the
        // values themselves are tested.
        const double optimum = model.objective_value(column_values(solver));

        // Process id and case index keep test processes running side by side from overwriting each
        // other's files.
        const std::filesystem::path path =
            std::filesystem::temp_directory_path()
            / ("brennholt_lpmodel_independent_" + std::to_string(::getpid()) + "_" + std::to_string(index++) + ".mps");
        write_mps(model, path.string());
        checked = expect_independent_optimum(path.string(), optimum,
                                             model.objective_direction == ObjectiveDirection::Maximize);
        std::filesystem::remove(path);
    }
    // Lacking both programs is a skip and not a failure; the checks on this library's solver have
    // run by then.
    if (!checked)
        GTEST_SKIP() << "neither cbc nor glpsol is installed";
}

}  // namespace
}  // namespace lpmodel
