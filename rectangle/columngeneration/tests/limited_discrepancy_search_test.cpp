/*
 * Runs the whole search on tiny set-partitioning models whose optima can be worked out by hand.
 * Pricing generates no column, so the relaxations draw on the given item sets alone. The cases
 * cover a root that is already integral, one that must be branched, a search without discrepancies
 * and an infeasible root.
 */
#include "rectangle/columngeneration/limited_discrepancy_search.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace columngeneration {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Generates nothing and proves that nothing better exists: the static columns are everything.
class NoPricing : public PricingSolver {
public:
    PricingOutput solve_pricing(bool, const ColumnValues&, const BranchingDecisions&, const ColumnIdentitySet&,
                                const std::vector<double>&, const CutDuals&, PricingType) override
    {
        PricingOutput output;
        output.overcost = 0;
        return output;
    }
};

// Rows: each item covered exactly once. Static integer columns: the given item sets, cost 1 each.
Model set_partitioning(int items, const std::vector<std::vector<int>>& sets)
{
    Model model;
    // Both bounds are 1, which makes the row an equality: an item may be neither left out nor
    // covered twice.
    for (int item = 0; item < items; ++item)
        model.rows.push_back({"item " + std::to_string(item), 1, 1, 0, 1, 0});
    for (const auto& set : sets) {
        auto column = std::make_shared<Column>();
        column->type = VariableType::Integer;
        column->upper_bound = kInf;
        column->objective_coefficient = 1;
        for (const int item : set)
            column->elements.emplace_back(item, 1.0);
        model.columns.push_back(std::move(column));
    }
    model.pricing_solver = std::make_unique<NoPricing>();
    return model;
}

LimitedDiscrepancySearchParameters silent_search()
{
    LimitedDiscrepancySearchParameters parameters;
    parameters.verbosity_level = 0;
    parameters.column_generation_parameters.linear_programming_solver = SolverName::Highs;
    return parameters;
}

TEST(ColumnGenerationLimitedDiscrepancySearch, IntegralRootRelaxationIsTheSolution)
{
    // The pair covers both items at cost 1 while the two singles cost 2, so the relaxation picks
    // the pair at value 1 and nothing is left to branch on.
    const Model model = set_partitioning(2, {{0}, {1}, {0, 1}});
    const LimitedDiscrepancySearchOutput output = limited_discrepancy_search(model, silent_search());
    EXPECT_EQ(output.number_of_nodes, 1);
    ASSERT_TRUE(output.solution.feasible());
    EXPECT_DOUBLE_EQ(output.solution.objective_value(), 1);
    EXPECT_DOUBLE_EQ(output.bound, 1);
}

TEST(ColumnGenerationLimitedDiscrepancySearch, FractionalTriangleIsBranchedToAnIntegerSolution)
{
    // Pairs {0,1}, {0,2}, {1,2} at one half each cover every item at cost 1.5; an integer
    // cover needs a pair and a single: 2.
    LimitedDiscrepancySearchParameters parameters = silent_search();
    int solutions = 0;
    parameters.new_solution_callback = [&solutions](const Output&) { ++solutions; };
    const Model model = set_partitioning(3, {{0, 1}, {0, 2}, {1, 2}, {0}, {1}, {2}});
    const LimitedDiscrepancySearchOutput output = limited_discrepancy_search(model, parameters);

    EXPECT_NEAR(output.root_relaxation_solution.objective_value(), 1.5, 1e-9);
    // The bound stays at the root relaxation's 1.5 even though the best integer solution costs 2,
    // so a gap between the two is expected here.
    EXPECT_NEAR(output.bound, 1.5, 1e-9);
    ASSERT_TRUE(output.solution.feasible());
    EXPECT_DOUBLE_EQ(output.solution.objective_value(), 2);
    EXPECT_GT(output.number_of_nodes, 1);
    // Only a lower limit is checked, since the number of improving solutions depends on the order
    // in which the nodes are explored.
    EXPECT_GE(solutions, 1);
}

TEST(ColumnGenerationLimitedDiscrepancySearch, DiscrepancyLimitZeroFollowsTheFirstChildren)
{
    LimitedDiscrepancySearchParameters parameters = silent_search();
    // No departure from the preferred child is allowed, yet the search must still reach cost 2.
    // Once a pair is fixed at 1, the other two pairs would cover an item twice, so the single of
    // the third item has to complete the cover.
    parameters.discrepancy_limit = 0;
    const Model model = set_partitioning(3, {{0, 1}, {0, 2}, {1, 2}, {0}, {1}, {2}});
    const LimitedDiscrepancySearchOutput output = limited_discrepancy_search(model, parameters);
    EXPECT_EQ(output.maximum_discrepancy, 0);
    ASSERT_TRUE(output.solution.feasible());
    EXPECT_DOUBLE_EQ(output.solution.objective_value(), 2);
}

TEST(ColumnGenerationLimitedDiscrepancySearch, InfeasibleRootEndsTheSearch)
{
    // Item 2 is in no column.
    const Model model = set_partitioning(3, {{0}, {1}});
    const LimitedDiscrepancySearchOutput output = limited_discrepancy_search(model, silent_search());
    // The infeasible root still counts as a node, and the output then holds no feasible solution.
    EXPECT_EQ(output.number_of_nodes, 1);
    EXPECT_FALSE(output.solution.feasible());
}

}  // namespace
}  // namespace columngeneration
