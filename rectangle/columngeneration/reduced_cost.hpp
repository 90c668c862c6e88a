#pragma once

#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"

#include <vector>

namespace columngeneration {

struct Model;
class Solution;

// Objective coefficient (0 when the objective is ignored) minus the duals of the column's rows
// and cuts times its coefficients there. `duals` holds one value per model row; the cut
// coefficients come from the model's pricing solver. The column must have passed its check.
double compute_reduced_cost(const Model& model, bool objective_ignored, const std::vector<double>& duals,
                            const CutDuals& cut_duals, const ColumnPtr& column);

// Σ over the solution's columns of the cut coefficient times the value.
double compute_cut_activity(const Model& model, const CutPtr& cut, const Solution& solution);

// Sort order of columns by reduced cost, the most improving first for the model's sense:
// ascending when minimising, descending when maximising.
struct ReducedCostOrder {
    const Model& model;
    bool objective_ignored;
    const std::vector<double>& duals;
    const CutDuals& cut_duals;

    bool operator()(const ColumnPtr& column_1, const ColumnPtr& column_2) const;
};

// Sort order of columns by reduced cost with the objective always counted, ascending or
// descending as asked.
struct ReducedCostOrderInDirection {
    const Model& model;
    const std::vector<double>& duals;
    const CutDuals& cut_duals;
    bool ascending;

    bool operator()(const ColumnPtr& column_1, const ColumnPtr& column_2) const;
};

}  // namespace columngeneration
