#pragma once

#include "rectangle/knapsack/output.hpp"
#include "rectangle/knapsack/parameters.hpp"
#include "rectangle/knapsack/solution.hpp"
#include "rectangle/knapsack/solver_formatter.hpp"

#include <string>

namespace knapsack {

// The report of one knapsack run; the output's JSON is recorded only when the parameters ask.
class AlgorithmFormatter : public SolverFormatter<Parameters, Output> {
public:
    AlgorithmFormatter(const Parameters& parameters, Output& output);

    // Stores a feasible solution that improves on the value, or reaches a value raised beyond
    // the stored solution.
    void update_solution(const Solution& solution, const std::string& comment);
};

}  // namespace knapsack
