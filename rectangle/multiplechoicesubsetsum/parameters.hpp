#pragma once

#include "rectangle/knapsack/solver_parameters.hpp"

namespace multiplechoicesubsetsum {

class Output;

// The common settings and the improvement callback; the solver always records its JSON.
using Parameters = knapsack::SolverParameters<Output>;

}  // namespace multiplechoicesubsetsum
