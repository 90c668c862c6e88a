#pragma once

#include "rectangle/benders/benders_master.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/parameters.hpp"

#include <cstdint>

namespace packing::rectangle {

class BendersDecompositionParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    bool master_use_tree_search = false;
    bool master_use_milp_assignment = true;
    // Limits that apply outside the anytime mode only; negative: none.
    std::int64_t maximum_number_of_iterations = -1;
    std::int64_t maximum_number_of_subproblem_iterations = 100;
    std::int64_t subproblem_queue_size = 512;
    std::int64_t maximum_number_of_infeasible_subsets = 8;
};

class BendersDecompositionOutput : public Output {
public:
    explicit BendersDecompositionOutput(const Instance& instance) : Output(instance) {}

    nlohmann::json to_json() const override;
    int format_width() const override { return 48; }
    void format(std::ostream& os) const override;

    std::uint64_t number_of_iterations = 0;
    std::uint64_t number_of_dual_feasible_function_terminations = 0;
    std::uint64_t number_of_triplet_terminations = 0;
    std::uint64_t number_of_subproblem_terminations = 0;
    double master_time = 0;
    double dual_feasible_functions_time = 0;
    double triplets_time = 0;
    double subproblem_time = 0;
    double minimal_infeasible_subsets_time = 0;
    double lifting_time = 0;
};

// A combinatorial Benders decomposition: the master packs areas in one dimension; each of its
// bins is checked by dual feasible functions, incompatible triplets and finally a rectangle
// feasibility sub-problem, and every failed check adds cuts to the master. Reports the master's
// bounds and the packings of the realised bins ("BD it " and the iteration).
BendersDecompositionOutput benders_decomposition(const Instance& instance,
                                                 const BendersDecompositionParameters& parameters);

// The (item type id, copies) pairs of a master bin, in increasing id.
BinContent bin_item_counts(const onedimensional::SolutionBin& bin, ItemTypeId number_of_item_types);

}  // namespace packing::rectangle
