#pragma once

#include "rectangle/columngeneration/activation_mode.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"

namespace packing {

// Settings of a column-generation heuristic over a packing problem.
template <typename Instance, typename Solution, typename Output>
class ColumnGenerationParameters : public Parameters<Instance, Solution, Output> {
public:
    // Not anytime: the search stops by itself once it stops getting deeper.
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    columngeneration::ActivationMode internal_diving = columngeneration::ActivationMode::Initial;
    columngeneration::ActivationMode rounding_heuristic = columngeneration::ActivationMode::Initial;
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;
    // Bin packing with one bin type also takes the sequence of feasibility problems.
    bool solve_bin_packing_as_feasibility = true;
    columngeneration::ActivationMode cutting_planes = columngeneration::ActivationMode::Never;
    // The pricing solver separates subset-row cuts.
    bool separate_subset_row_cuts = false;
};

}  // namespace packing
