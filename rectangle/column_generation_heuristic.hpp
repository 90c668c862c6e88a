#pragma once

#include "rectangle/columngeneration/activation_mode.hpp"
#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"
#include "rectangle/columngeneration/pricing_solver.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/instance.hpp"
#include "rectangle/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution.hpp"

#include <cstdint>
#include <functional>
#include <vector>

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

namespace packing::rectangle {

// Solves the single-bin knapsack of a pricing.
using ColumnGenerationPricingSolve = std::function<Output(const Instance&, columngeneration::PricingSolver::PricingType)>;

using ColumnGenerationHeuristicParameters = ColumnGenerationParameters<Instance, Solution, Output>;

// Columns and cuts that one run hands to the next, so that it starts from what was found.
struct ColumnGenerationLists {
    std::vector<columngeneration::ColumnPtr> column_pool;
    std::vector<columngeneration::ColumnPtr> initial_columns;
    std::vector<columngeneration::CutPtr> initial_cuts;
};

// The instance as a master problem over bin patterns, searched by limited discrepancy search
// over column generation; bin packing instead solves feasibility problems with 1, 2, ... more
// bins than `initial_number_of_bins` (or the known bound) until one is solved. `lists`, when
// given, seed the search and receive what it found.
Output column_generation_heuristic(const Instance& instance, const ColumnGenerationPricingSolve& pricing_solve,
                                   const ColumnGenerationHeuristicParameters& parameters,
                                   std::int64_t initial_number_of_bins, ColumnGenerationLists* lists = nullptr);

}  // namespace packing::rectangle
