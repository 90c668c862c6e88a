#pragma once

#include "rectangle/benders_contiguity/units_and_candidates.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"

#include <cstdint>

namespace packing::rectangle {

class BendersDecompositionContiguityParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    // Not Anytime: the master runs one beam of `master_queue_size` instead of growing beams.
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // true: the master is the contiguity tree search; false: its mixed-integer model.
    bool master_use_tree_search = true;
    // The adapter's solver answers to this name only.
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::Highs;
    std::int64_t master_queue_size = 1024;
    // Negative: no limit.
    std::int64_t maximum_number_of_iterations = -1;
    // Seeds the shuffles of the conflict shrinking.
    std::uint64_t seed = 0;
};

class BendersDecompositionContiguityOutput : public Output {
public:
    explicit BendersDecompositionContiguityOutput(const Instance& instance) : Output(instance) {}

    // Cuts added: one per iteration that did not end the method.
    std::uint64_t number_of_iterations = 0;
};

// An exact method for one bin under Knapsack or Feasibility: the master chooses x-intervals in
// the contiguity relaxation, the two-dimensional check gives them y positions; a selection that
// has none is cut off (under Feasibility by a lifted cut over a shrunk conflict, under Knapsack
// after the selected items alone proved unpackable) and the master runs again. Reports the
// packing found ("BDC it " and the iteration, " (LBD)" when the items were packed at other x).
BendersDecompositionContiguityOutput benders_decomposition_contiguity(
    const Instance& instance, const BendersDecompositionContiguityParameters& parameters);

}  // namespace packing::rectangle
