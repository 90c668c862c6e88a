/*
 * Pins down with GoogleTest how models, columns and solutions are checked, printed and priced.
 * Small helpers build a model with one bounded and one unbounded row, and columns given as pairs
 * of row index and coefficient, so the expected numbers can be worked out by hand. The tests pass
 * these through the column checks, the report writers, SolutionBuilder and the reduced cost
 * functions. Reports are compared as text, so a change of spacing, wording or number format breaks
 * them. Each test builds its own model and does not depend on another having run.
 */
#include "rectangle/columngeneration/column_checks.hpp"
#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/reduced_cost.hpp"
#include "rectangle/columngeneration/solution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace columngeneration {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Prices nothing; a cut's coefficient in a column is the column's objective coefficient.
class CutCoefficientPricing : public PricingSolver {
public:
    PricingOutput solve_pricing(bool, const ColumnValues&, const BranchingDecisions&, const ColumnIdentitySet&,
                                const std::vector<double>&, const CutDuals&, PricingType) override
    {
        return {};
    }
    // With this rule the cut terms follow from the column alone: a column of objective 2 has
    // coefficient 2 in the cut, so a cut dual of 0.25 takes 0.5 off its reduced cost.
    double coefficient(const CutPtr&, const ColumnPtr& column) override { return column->objective_coefficient; }
};

// The upper bound has to be set because a default Column has upper bound 0, while a generated
// column must have an infinite one. The lower bound keeps its default of 0.
ColumnPtr make_column(std::string name, double objective, std::vector<std::pair<std::int64_t, double>> elements,
                      VariableType type = VariableType::Continuous)
{
    auto column = std::make_shared<Column>();
    column->name = std::move(name);
    column->type = type;
    column->upper_bound = kInf;
    column->objective_coefficient = objective;
    column->elements = std::move(elements);
    return column;
}

Model two_row_model()
{
    Model model;
    // Row feasibility hangs on "cap" alone, which needs an activity from 1 to 4; "free" accepts
    // any finite activity.
    model.rows = {Row{"cap", 1, 4, 0, 1, 0}, Row{"free", -kInf, kInf, -1, 1, 0}};
    return model;
}

// Turns a thrown error into text that can be compared. If nothing is thrown, the marker text comes
// back, so the comparison fails and shows why. Exceptions not derived from std::exception pass
// through to GoogleTest.
std::string message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no exception>";
}

TEST(ColumnGenerationModel, ColumnReportListsBoundsAndElements)
{
    // The type and the last two fields are set here but do not appear in the expected report.
    Column column{"x", VariableType::Integer, 0, kInf, 2.5, {{0, 1}, {3, -0.5}}, 7, nullptr};
    std::ostringstream report;
    report << column;
    EXPECT_EQ(report.str(), "name: x\nobjective coefficient: 2.5\nlower bound: 0\nupper bound: inf\n"
                            "row indices: 0 3\nrow coefficients: 1 -0.5");

    // Without elements, both list lines end right after the colon, with no trailing space.
    std::ostringstream empty_report;
    empty_report << Column{};
    EXPECT_EQ(empty_report.str(), "name: \nobjective coefficient: 0\nlower bound: 0\nupper bound: 0\n"
                                  "row indices:\nrow coefficients:");
}

TEST(ColumnGenerationModel, ColumnChecksNameTheFault)
{
    const Model model = two_row_model();
    // Negative zero compares equal to zero, so it passes as a zero lower bound. Its sign still
    // shows up as "-0" in the message expected below.
    Column column{"y", VariableType::Continuous, -0.0, kInf, 1, {{1, 1}}, 0, nullptr};
    EXPECT_NO_THROW(check_generated_column(model, column));
    // A default column has upper bound 0 and still passes: check_column does not ask for the
    // bounds that check_generated_column demands.
    EXPECT_NO_THROW(check_column(model, Column{}));

    // The model has rows 0 and 1, so index 2 is the first one out of range. The heading is that of
    // the plain column check, even though the call goes through check_generated_column.
    column.elements = {{0, 1}, {2, 1}};
    EXPECT_EQ(message_of([&] { check_generated_column(model, column); }),
              "Column check failed.\nColumn:\nname: y\nobjective coefficient: 1\nlower bound: -0\n"
              "upper bound: inf\nrow indices: 0 2\nrow coefficients: 1 1\nInvalid row index.\n");
    column.elements = {{-1, 1}};
    EXPECT_THROW(check_column(model, column), std::runtime_error);

    // With no elements left, no row index can be wrong, so the cases below can fail on their
    // bounds alone.
    column.elements = {};
    struct Case {
        double lower_bound;
        double upper_bound;
        std::string reason;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case spoils one bound and keeps the other valid. No tolerance applies: 1e-12 is not
    // zero and 1e30 is not infinite. NaN must be refused too, which a check written with "greater
    // than" or "less than" would miss, since such comparisons with NaN are false.
    for (const Case& test_case : {Case{1e-12, kInf, "A generated column must have a zero lower bound.\n"},
                                  Case{nan, kInf, "A generated column must have a zero lower bound.\n"},
                                  Case{0, 1e30, "A generated column must have an infinite upper bound.\n"},
                                  Case{0, nan, "A generated column must have an infinite upper bound.\n"}}) {
        column.lower_bound = test_case.lower_bound;
        column.upper_bound = test_case.upper_bound;
        const std::string message = message_of([&] { check_generated_column(model, column); });
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The bound lines between prefix and reason are not compared.
        EXPECT_EQ(message.rfind("Generated column check failed.\nColumn:\nname: y\n", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with("row coefficients:\n" + test_case.reason)) << message;
    }
}

TEST(ColumnGenerationModel, ModelReportGrowsWithTheVerbosityLevel)
{
    Model model = two_row_model();
    model.objective_sense = ObjectiveSense::Maximize;
    // The coefficients cover the ways a term can be printed: 2.5 is written out, 1 and -1 leave
    // just the sign and the name, and 0 drops the term, even where it is stored explicitly as for
    // "c" in row 0.
    model.columns = {make_column("a", 2.5, {{0, 2.5}, {1, -2.5}}), make_column("b", 0, {{0, 1}, {1, -1}}),
                     make_column("c", -1, {{0, 0}, {1, 1}})};

    std::ostringstream silent;
    model.format(silent, 0);
    EXPECT_EQ(silent.str(), "");

    std::ostringstream report;
    model.format(report, 3);
    EXPECT_EQ(report.str(), "Objective sense:           Maximize\n"
                            "Number of constraints:     2\n"
                            "Number of static columns:  3\n"
                            "\n"
                            "         Row                                Name       Lower       Upper\n"
                            "         ---                               -----       -----       -----\n"
                            "           0                                 cap           1           4\n"
                            "           1                                free        -inf         inf\n"
                            "- -1 Obj: 2.5 a - c\n"
                            "- 0 cap: 1 <= 2.5 a + b <= 4\n"
                            "- 1 free: - 2.5 a - b + c >= -inf\n"
                            "\n");

    // Covers expressions that have no terms: the objective is 0 and no column touches "free", so
    // both print without any. A leading -1 gives "- z".
    Model no_objective = two_row_model();
    no_objective.columns = {make_column("z", 0, {{0, -1}})};
    std::ostringstream lp;
    no_objective.format(lp, 3);
    EXPECT_NE(lp.str().find("- -1 Obj:\n- 0 cap: 1 <= - z <= 4\n- 1 free: >= -inf\n"), std::string::npos) << lp.str();
}

TEST(ColumnGenerationModel, SolutionBuilderSumsValuesAndChecksRowsAndIntegrality)
{
    const Model model = two_row_model();
    const ColumnPtr integer = make_column("i", 3, {{0, 1}}, VariableType::Integer);
    const ColumnPtr continuous = make_column("c", -1, {{0, 0.5}, {1, 2}});

    const Solution empty = SolutionBuilder(model).build();
    EXPECT_FALSE(empty.feasible());  // the "cap" row needs activity 1
    EXPECT_EQ(empty.row_values(), (std::vector<double>{0, 0}));

    SolutionBuilder builder(model);
    // The same column pointer is added three times and ends as one entry of value 0 + 1 + 1 = 2.
    // Row "cap" then gets 1 * 1 + 0.5 * 2 = 2, row "free" gets 2 * 2 = 4, and the objective is 3 *
    // 1 - 1 * 2 = 1.
    builder.add_column(integer, 1).add_column(continuous, 0).add_column(continuous, 1).add_column(continuous, 1);
    const Solution solution = builder.build();
    ASSERT_EQ(solution.columns().size(), 2u);
    EXPECT_EQ(solution.columns()[1].second, 2);
    EXPECT_EQ(solution.row_values(), (std::vector<double>{2, 4}));
    EXPECT_DOUBLE_EQ(solution.objective_value(), 1);
    EXPECT_TRUE(solution.feasible());

    struct Case {
        double value;
        bool feasible;
        bool row_feasible;
    };
    // The value is both the integer variable and the activity of "cap", so each case tests two
    // tolerances. Being 0.00005 from an integer passes and 0.0002 does not; 0.0001 above the row
    // limit of 4 passes and 0.0002 does not. At 1.9998 the row holds and integrality alone fails.
    for (const Case& test_case : {Case{1.99995, true, true}, Case{1.9998, false, true}, Case{4.0001, true, true},
                                  Case{4.0002, false, false}, Case{0.9998, false, false}}) {
        const Solution built = SolutionBuilder(model).add_column(integer, test_case.value).build();
        EXPECT_EQ(built.feasible(), test_case.feasible) << test_case.value;
        EXPECT_EQ(built.row_feasible(), test_case.row_feasible) << test_case.value;
    }
}

TEST(ColumnGenerationModel, SolutionReportShowsRowsAndColumns)
{
    const Model model = two_row_model();
    // At 1.5 both rows hold, so the overall 0 for feasibility comes from the integer column,
    // marked 0 under "Integral". The value is 3 * 1.5 = 4.5.
    const Solution solution =
        SolutionBuilder(model).add_column(make_column("i", 3, {{0, 1}}, VariableType::Integer), 1.5).build();
    std::ostringstream report;
    solution.format(report, 2);
    EXPECT_EQ(report.str(), "Feasible:           0\n"
                            "Value:              4.5\n"
                            "Number of columns:  1\n"
                            "\n"
                            "         Row                                Name       Lower       Value       Upper"
                            "    Feasible\n"
                            "         ---                                ----       -----       -----       -----"
                            "    --------\n"
                            "           0                                 cap           1         1.5           4"
                            "           1\n"
                            "           1                                free        -inf           0         inf"
                            "           1\n"
                            "\n"
                            "        Name        Type       Value    Integral\n"
                            "        ----        ----       -----    --------\n"
                            "           i           I         1.5           0\n");
}

TEST(ColumnGenerationModel, ReducedCostCountsRowAndCutDuals)
{
    Model model = two_row_model();
    model.pricing_solver = std::make_unique<CutCoefficientPricing>();
    const ColumnPtr column = make_column("c", 2, {{0, 1}, {1, 3}});
    const std::vector<double> duals{0.5, -1};
    const CutDuals cut_duals{{std::make_shared<Cut>(), 0.25}};

    // The row duals take off 0.5 * 1 + (-1) * 3 = -2.5, which gives 2 + 2.5 = 4.5. The cut then
    // takes off 0.25 * 2 = 0.5. Passing true leaves out the objective coefficient 2, so 4.5
    // becomes 2.5 before the cut.
    EXPECT_DOUBLE_EQ(compute_reduced_cost(model, false, duals, {}, column), 2 - 0.5 + 3);
    EXPECT_DOUBLE_EQ(compute_reduced_cost(model, false, duals, cut_duals, column), 4.5 - 0.5);
    EXPECT_DOUBLE_EQ(compute_reduced_cost(model, true, duals, cut_duals, column), 2.5 - 0.5);

    // The activity is the cut coefficient times the column's value, 2 * 3 = 6.
    const Solution solution = SolutionBuilder(model).add_column(column, 3).build();
    EXPECT_DOUBLE_EQ(compute_cut_activity(model, cut_duals[0].first, solution), 6);

    // Without elements and cut duals, the reduced cost equals the objective coefficient: 1, -1 and
    // 0.
    std::vector<ColumnPtr> columns{make_column("a", 1, {}), make_column("b", -1, {}), make_column("d", 0, {})};
    std::sort(columns.begin(), columns.end(), ReducedCostOrder{model, false, duals, {}});
    EXPECT_EQ(columns.front()->name, "b");
    model.objective_sense = ObjectiveSense::Maximize;
    std::sort(columns.begin(), columns.end(), ReducedCostOrder{model, false, duals, {}});
    EXPECT_EQ(columns.front()->name, "a");
    // The model still maximises here, yet the lowest reduced cost comes first: the last argument
    // decides the order, not the objective sense.
    std::sort(columns.begin(), columns.end(), ReducedCostOrderInDirection{model, duals, {}, true});
    EXPECT_EQ(columns.front()->name, "b");
}

TEST(ColumnGenerationModel, DefaultPricingSolverAnswersNoCutsAndRefusesCoefficients)
{
    Model model = two_row_model();
    // Overrides just the one method a pricing solver must supply, so the other calls below reach
    // the defaults of the base class.
    struct Bare : PricingSolver {
        PricingOutput solve_pricing(bool, const ColumnValues&, const BranchingDecisions&, const ColumnIdentitySet&,
                                    const std::vector<double>&, const CutDuals&, PricingType) override
        {
            return {};
        }
    };
    model.pricing_solver = std::make_unique<Bare>();
    PricingSolver& pricing = *model.pricing_solver;
    EXPECT_FALSE(pricing.has_cuts());
    EXPECT_TRUE(pricing.initialize_pricing({}, {}, {}).empty());
    EXPECT_TRUE(pricing.separate_cuts(SolutionBuilder(model).build()).empty());
    // The infinite overcost is the default of an empty PricingOutput, as the solver fills in
    // nothing.
    EXPECT_EQ(pricing.solve_pricing(false, {}, {}, {}, {}, {}, PricingSolver::PricingType::Ordinary).overcost, kInf);
    EXPECT_EQ(message_of([&] { pricing.coefficient(std::make_shared<Cut>(), make_column("x", 0, {})); }),
              "columngeneration::PricingSolver::coefficient: not implemented.");
}

}  // namespace
}  // namespace columngeneration
