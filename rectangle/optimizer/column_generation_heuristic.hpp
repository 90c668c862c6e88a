#pragma once

#include "rectangle/algorithms/column_generation_heuristic.hpp"
#include "rectangle/algorithms/column_generation_parameters.hpp"
#include "rectangle/columngeneration/pricing_solver.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <functional>

namespace packing::rectangle {

// Solves the single-bin knapsack of a pricing.
using ColumnGenerationPricingSolve = std::function<Output(const Instance&, columngeneration::PricingSolver::PricingType)>;

using ColumnGenerationHeuristicParameters = ColumnGenerationParameters<Instance, Solution, Output>;

// The rectangle instance as a master problem over bin patterns, searched by limited
// discrepancy search over column generation; bin packing instead solves feasibility problems
// with 1, 2, ... more bins than `initial_number_of_bins` (or the known bound) until one is
// solved. `lists`, when given, seed the search and receive what it found.
Output column_generation_heuristic(const Instance& instance, const ColumnGenerationPricingSolve& pricing_solve,
                                   const ColumnGenerationHeuristicParameters& parameters,
                                   std::int64_t initial_number_of_bins, ColumnGenerationLists* lists = nullptr);

}  // namespace packing::rectangle
