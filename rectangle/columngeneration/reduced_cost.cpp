/*
 * Prices columns against row and cut duals, measures how far a solution uses a cut, and orders
 * columns by reduced cost. Cut coefficients are asked of the model's pricing solver, so that
 * pointer must be set whenever cuts are involved.
 */
#include "rectangle/columngeneration/reduced_cost.hpp"

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/solution.hpp"

namespace columngeneration {

double compute_reduced_cost(const Model& model, bool objective_ignored, const std::vector<double>& duals,
                            const CutDuals& cut_duals, const ColumnPtr& column)
{
    double reduced_cost = objective_ignored ? 0.0 : column->objective_coefficient;
    // With objective coefficient 10, duals 2 and 3 and coefficients 1 and 2, this gives 10 - 2 - 6
    // = 2, or -8 when the objective is ignored. Row indices are not checked against the size of
    // duals.
    for (const auto& [row, coefficient] : column->elements)
        reduced_cost -= duals[static_cast<std::size_t>(row)] * coefficient;
    for (const auto& [cut, dual] : cut_duals)
        reduced_cost -= model.pricing_solver->coefficient(cut, column) * dual;
    return reduced_cost;
}

double compute_cut_activity(const Model& model, const CutPtr& cut, const Solution& solution)
{
    double activity = 0;
    for (const auto& [column, value] : solution.columns())
        activity += model.pricing_solver->coefficient(cut, column) * value;
    return activity;
}

bool ReducedCostOrder::operator()(const ColumnPtr& column_1, const ColumnPtr& column_2) const
{
    // Both costs are recomputed at each comparison, so the referenced duals must stay alive and
    // unchanged during a sort.
    const double reduced_cost_1 = compute_reduced_cost(model, objective_ignored, duals, cut_duals, column_1);
    const double reduced_cost_2 = compute_reduced_cost(model, objective_ignored, duals, cut_duals, column_2);
    if (model.objective_sense == ObjectiveSense::Maximize)
        return reduced_cost_1 > reduced_cost_2;
    return reduced_cost_1 < reduced_cost_2;
}

bool ReducedCostOrderInDirection::operator()(const ColumnPtr& column_1, const ColumnPtr& column_2) const
{
    const double reduced_cost_1 = compute_reduced_cost(model, false, duals, cut_duals, column_1);
    const double reduced_cost_2 = compute_reduced_cost(model, false, duals, cut_duals, column_2);
    // Strict in both directions: equal costs compare false either way, as the standard sorts
    // require.
    return ascending ? reduced_cost_1 < reduced_cost_2 : reduced_cost_2 < reduced_cost_1;
}

}  // namespace columngeneration
