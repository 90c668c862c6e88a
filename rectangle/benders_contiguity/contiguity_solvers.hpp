#pragma once

#include "rectangle/benders_contiguity/units_and_candidates.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/lpmodel/math_opt_model.hpp"
#include "rectangle/opttools/parameters.hpp"
#include "rectangle/packing/optimization_mode.hpp"

#include <cstdint>
#include <vector>

// The two solvers of the contiguity relaxation of the first bin type, under the instance's
// objective (Knapsack: profit less penalties; Feasibility: every copy placed), respecting the
// no-good cuts gathered so far.
namespace packing::rectangle::onedimensional_contiguity {

class MilpParameters : public opttools::Parameters {
public:
    // The adapter's mixed-integer solver answers to this name only.
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::Highs;
};

class TreeSearchParameters : public opttools::Parameters {
public:
    // Anytime: beams of growing width; otherwise one beam of `queue_size`.
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    std::int64_t queue_size = 1024;
};

// One 0-1 variable per candidate, solved through the model adapter.
OnedimensionalContiguityResult milp(const Instance& instance, const std::vector<NoGoodCut>& cuts,
                                    const MilpParameters& parameters);

// Adds the rows (and penalty variables) of the first bin type's resources to a model whose
// first variables are the candidates. Refuses a penalized resource it cannot model: a capacity
// other than 1, or a schedule that is not a run of ones followed by a zero.
void add_resource_constraints(const Instance& instance, const UnitsAndCandidates& units,
                              lpmodel::MathOptModel& model);

// The same choices explored by the iterative beam search over the contiguity scheme.
OnedimensionalContiguityResult tree_search(const Instance& instance, const std::vector<NoGoodCut>& cuts,
                                           const TreeSearchParameters& parameters);

}  // namespace packing::rectangle::onedimensional_contiguity
