#pragma once

#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution/solution.hpp"

namespace packing::rectangle {

class AlgorithmFormatter;

class BarRelaxationParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;
    // Mode of the one-dimensional knapsacks of the pricing.
    OptimizationMode optimization_mode = OptimizationMode::NotAnytime;
};

class BarRelaxationOutput : public Output {
public:
    explicit BarRelaxationOutput(const Instance& instance) : Output(instance) {}
};

// A bound by a linear relaxation in which every item placed in a bin becomes unit-height rows
// and unit-width columns ("bars"), packed by row and column patterns that column generation
// prices with one-dimensional knapsacks. Reports a profit bound (Knapsack), a bin count
// (BinPacking with one bin type), a cost (VariableSizedBinPacking) or only a proof of
// infeasibility (Feasibility); refuses any other objective.
BarRelaxationOutput bar_relaxation(const Instance& instance, const BarRelaxationParameters& parameters);

// Reports a column-generation bound of the relaxation: for Knapsack the value plus the profit
// that penalised resources with a negative penalty can add, for BinPacking the bins (the value
// over the bin cost, rounded up after a tolerance of 0.001), for VariableSizedBinPacking the
// value, and an infinite value as a proof of infeasibility.
void forward_bar_relaxation_bound(const Instance& instance, double bound, AlgorithmFormatter& formatter);

}  // namespace packing::rectangle
