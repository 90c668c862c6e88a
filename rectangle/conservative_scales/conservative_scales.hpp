#pragma once

#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/opttools/timer.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <vector>

namespace packing::rectangle {

class ConservativeScalesParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    std::int64_t maximum_number_of_iterations = 5;
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;
    // Mode of the one-dimensional knapsack runs.
    OptimizationMode optimization_mode = OptimizationMode::NotAnytime;
};

class ConservativeScalesOutput : public Output {
public:
    explicit ConservativeScalesOutput(const Instance& instance) : Output(instance) {}
};

// Bin-count bounds (BinPacking) and proofs of infeasibility (Feasibility) for one bin type and
// oriented items: widths and heights are replaced by scales under which every set of copies
// that fits side by side still fits, refined alternately, and every pair of scales bounds the
// bins by the scaled area. Refuses other instances.
ConservativeScalesOutput conservative_scales(const Instance& instance, const ConservativeScalesParameters& parameters);

// ⌈Σ width_k × height_k / bin area − 1e-6⌉.
std::int64_t scaled_area_bound(const std::vector<double>& widths, const std::vector<double>& heights, double bin_area);

// The scale of `sizes` in a capacity that maximises the scaled sizes weighted by `weights`, by
// cutting planes whose most violated set comes from a one-dimensional knapsack. When `timer`
// says to end before the scale is proved, the sizes themselves are returned.
std::vector<double> conservative_scale(const std::vector<Length>& sizes, Length capacity,
                                       const std::vector<double>& weights,
                                       columngeneration::SolverName linear_programming_solver_name,
                                       OptimizationMode optimization_mode, const opttools::Timer& timer);

}  // namespace packing::rectangle
