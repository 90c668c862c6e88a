#pragma once

#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"
#include "rectangle/optimizer/output.hpp"

namespace packing::rectangle {

// The one entry into rectangle packing: proves trivial infeasibility, reduces the instance
// (unless the reduction is switched off) and goes on with the reduced one in a nested call
// whose solutions it maps back. That call computes the cheap bounds, chooses the algorithms
// from the objective, the instance's shape and the switches, runs them as jobs (side by side
// on threads unless the mode is "not-anytime-sequential"), and returns the best solution found
// and the best bounds proved. Keeps all its state in its own locals, so nested and concurrent
// calls are safe. Raises the exception of the failed job created last, once every job has
// ended.
Output optimize(const Instance& instance, const OptimizeParameters& parameters);

// The same with the algorithms given explicitly; nested calls run with the same algorithms.
Output optimize(const Instance& instance, const OptimizeParameters& parameters, const AlgorithmWrappers& algorithms);

}  // namespace packing::rectangle
