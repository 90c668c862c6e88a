#pragma once

#include "rectangle/knapsack/solver_parameters.hpp"

namespace subsetsum {

class Output;

// The common settings and the improvement callback; the solver always records its JSON.
using Parameters = knapsack::SolverParameters<Output>;

}  // namespace subsetsum
