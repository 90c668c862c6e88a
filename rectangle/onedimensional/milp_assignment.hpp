#pragma once

#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/lpmodel/math_opt_model.hpp"
#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/output.hpp"
#include "rectangle/onedimensional/parameters.hpp"
#include "rectangle/onedimensional/solution.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace packing::onedimensional {

// Settings of the assignment model's solve.
class MilpAssignmentParameters : public Parameters {
public:
    // 1: the mixed-integer solver of the model adapter; no other value is accepted.
    std::int32_t milp_solver = 1;
    // Mode of the optimiser runs that bound the bin copies.
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // Queue size of the tree search that finds the initial bin packing.
    std::int64_t not_anytime_queue_size = 1024;
    columngeneration::SolverName linear_programming_solver = columngeneration::SolverName::CLP;
    // BinPacking: solve feasibility models with more and more bins instead of one minimisation.
    bool feasibility_iterations = true;
    // When not empty, every model built is written to this prefix followed by ".mps".
    std::string model_file_prefix;
};

// The output of the assignment model: the one-dimensional output, nothing of its own.
class MilpAssignmentOutput : public Output {
public:
    explicit MilpAssignmentOutput(const Instance& instance) : Output(instance) {}
};

// The assignment model: one binary per usable bin copy, one per slot (the n-th copy of an item
// type in a bin copy), with copy-count, length, weight, resource, penalty, precedence and
// symmetry-breaking rows.
struct MilpModel {
    lpmodel::MathOptModel model;
    double length_scale = 1.0;
    double profit_scale = 1.0;
    std::vector<std::int64_t> bin_type_copies;
    // Per bin type, per copy: the bin variable, -1 when the model has none.
    std::vector<std::vector<std::int32_t>> bin_variables;
    // Per item type, per bin type, per copy: the slot variables (empty when not eligible).
    std::vector<std::vector<std::vector<std::vector<std::int32_t>>>> item_variables;
};

// The power of two by which the model divides lengths and profits: 1 for values from 1 to 2,
// the largest power of two strictly below a larger value, the largest not above a smaller one.
double milp_scale(double value);

// Builds the model for `bin_type_copies` usable copies per bin type, with start values from
// `solution` when it has bins and suits the model.
MilpModel build_milp_model(const Instance& instance, const std::vector<std::int64_t>& bin_type_copies,
                           const Solution& solution);

// The packing that the variable values describe; raises a logic error when it breaks a rule
// of the instance that the model holds.
Solution retrieve_solution(const Instance& instance, const MilpModel& milp_model, const std::vector<double>& values);

// Solves the instance exactly (within the time limit) with the assignment model, reporting every
// improving solution ("MILP-A n " and the node count) and the proved bound. For BinPacking by
// default a sequence of feasibility models with one more bin each, from
// `bin_packing_lower_bound` ("MILP-A SF ").
MilpAssignmentOutput milp_assignment(const Instance& instance, const MilpAssignmentParameters& parameters,
                                     std::int64_t bin_packing_lower_bound);

}  // namespace packing::onedimensional
