#pragma once

#include "rectangle/algorithms/column_generation_heuristic.hpp"
#include "rectangle/columngeneration/pricing_solver.hpp"
#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/output.hpp"
#include "rectangle/onedimensional/parameters.hpp"

#include <cstdint>
#include <functional>

namespace packing::onedimensional {

// Solves the single-bin knapsack of a pricing; its pool holds the bins found and its knapsack
// bound bounds the profit of one bin.
using ColumnGenerationPricingCallback =
    std::function<Output(const Instance&, columngeneration::PricingSolver::PricingType)>;

// The one-dimensional instance as a master problem over single bins, searched by limited
// discrepancy search over column generation (comments "n " and the nodes); bin packing with
// several bin types, or with `solve_bin_packing_as_feasibility`, searches the number of bins
// from `bound` up instead (comment "SF " and the bins added). `lists`, when given, seed the
// master problem's search and receive its columns and cuts.
Output column_generation_heuristic(const Instance& instance, const ColumnGenerationPricingCallback& pricing_callback,
                                   const ColumnGenerationParameters& parameters, std::int64_t bound,
                                   ColumnGenerationLists* lists = nullptr);

}  // namespace packing::onedimensional
