/*
 * Builds the settings of a nested optimiser run from the defaults, carrying over just the timer,
 * the mode and the solver name.
 */
#include "rectangle/optimizer/subproblem_parameters.hpp"

namespace packing::rectangle {

OptimizeParameters subproblem_parameters(const OptimizeParameters& caller, const AlgorithmFormatter& formatter)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer = caller.timer;
    parameters.timer.add_end_boolean(formatter.end_flag());
    // Anytime and NotAnytime both become NotAnytimeDeterministic, so a nested run is never
    // anytime.
    parameters.optimization_mode = caller.optimization_mode == OptimizationMode::NotAnytimeSequential
                                       ? OptimizationMode::NotAnytimeSequential
                                       : OptimizationMode::NotAnytimeDeterministic;
    parameters.linear_programming_solver_name = caller.linear_programming_solver_name;
    return parameters;
}

}  // namespace packing::rectangle
