#pragma once

#include "rectangle/knapsack/solver_output.hpp"
#include "rectangle/multiplechoicesubsetsum/instance.hpp"
#include "rectangle/multiplechoicesubsetsum/solution.hpp"

namespace multiplechoicesubsetsum {

// Starts with the empty choice, value 0 and the capacity as the bound.
class Output : public knapsack::SolverOutput<Solution> {
public:
    explicit Output(const Instance& instance) : knapsack::SolverOutput<Solution>(instance, instance.capacity()) {}
};

}  // namespace multiplechoicesubsetsum
