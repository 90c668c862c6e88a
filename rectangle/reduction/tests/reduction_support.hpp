#pragma once

#include "rectangle/reduction/reduction.hpp"

namespace packing::rectangle::testing {

// A silent reduction; with `reduce` off it only records the instance, so that a test can call
// one rule on the untouched state.
inline ReductionParameters reduction_parameters(bool reduce = true)
{
    ReductionParameters parameters;
    parameters.verbosity_level = 0;
    parameters.reduce = reduce;
    // The packing sub-problems bound their instances with the one-dimensional optimiser,
    // whose column generation needs the solver the engine program asks for.
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    return parameters;
}

}  // namespace packing::rectangle::testing
