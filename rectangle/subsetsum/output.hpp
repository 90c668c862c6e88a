#pragma once

#include "rectangle/knapsack/solver_output.hpp"
#include "rectangle/subsetsum/instance.hpp"
#include "rectangle/subsetsum/solution.hpp"

#include <cstdint>
#include <vector>

namespace subsetsum {

// Starts with the empty solution, value 0 and the capacity as the bound.
class Output : public knapsack::SolverOutput<Solution> {
public:
    explicit Output(const Instance& instance) : knapsack::SolverOutput<Solution>(instance, instance.capacity()) {}
};

class DynamicProgrammingBellmanWordRamOutput : public Output {
public:
    using Output::Output;

    // After the run, bit s (bit s % 64 of word s / 64) is set when the sum s was found
    // reachable. Bits above the capacity in the last word mean nothing.
    std::vector<std::uint64_t> words;
};

}  // namespace subsetsum
