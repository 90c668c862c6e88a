#pragma once

#include "rectangle/onedimensional/parameters.hpp"

#include <atomic>

namespace packing::onedimensional {

// Parameters of an optimiser call that another call makes on a sub-instance: silent, stopped
// by the caller's timer (and by `end_flag` when given), with the caller's linear-programming
// solver; every algorithm switch off, so the call chooses for itself. The caller sets the mode.
OptimizeParameters nested_parameters(const OptimizeParameters& caller, const std::atomic<bool>* end_flag);

// The mode of a sub-problem run: not anytime, and on the calling thread when the caller is.
inline OptimizationMode subproblem_mode(OptimizationMode caller)
{
    return caller == OptimizationMode::NotAnytimeSequential ? OptimizationMode::NotAnytimeSequential
                                                             : OptimizationMode::NotAnytimeDeterministic;
}

}  // namespace packing::onedimensional
