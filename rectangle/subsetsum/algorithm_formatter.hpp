#pragma once

#include "rectangle/knapsack/solver_formatter.hpp"
#include "rectangle/subsetsum/output.hpp"
#include "rectangle/subsetsum/parameters.hpp"

namespace subsetsum {

// The report of one subset-sum run; records the parameters and outputs as JSON every time.
class AlgorithmFormatter : public knapsack::SolverFormatter<Parameters, Output> {
public:
    AlgorithmFormatter(const Parameters& parameters, Output& output)
        : knapsack::SolverFormatter<Parameters, Output>(
              parameters, output, {35, "          SubsetSumEngine          ", 12, 12, 12, 12, true})
    {
    }
};

}  // namespace subsetsum
