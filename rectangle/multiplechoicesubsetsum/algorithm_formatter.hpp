#pragma once

#include "rectangle/knapsack/solver_formatter.hpp"
#include "rectangle/multiplechoicesubsetsum/output.hpp"
#include "rectangle/multiplechoicesubsetsum/parameters.hpp"

namespace multiplechoicesubsetsum {

// The report of one multiple-choice subset-sum run; records the parameters and outputs as JSON
// every time.
class AlgorithmFormatter : public knapsack::SolverFormatter<Parameters, Output> {
public:
    AlgorithmFormatter(const Parameters& parameters, Output& output)
        : knapsack::SolverFormatter<Parameters, Output>(
              parameters, output, {37, "    MultipleChoiceSubsetSumEngine    ", 12, 12, 12, 12, true})
    {
    }
};

}  // namespace multiplechoicesubsetsum
