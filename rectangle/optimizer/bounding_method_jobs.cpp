// The jobs of the exact and bounding methods: the Benders decompositions, conservative scales
// and the bar relaxation.

#include "rectangle/bar_relaxation/bar_relaxation.hpp"
#include "rectangle/optimizer/benders_jobs.hpp"
#include "rectangle/conservative_scales/conservative_scales.hpp"
#include "rectangle/optimizer/algorithm_wrappers.hpp"

#include <string>

namespace packing::rectangle {
namespace {

// A template because the parameter types of the four jobs need only share these member names, not
// a base class. The formatter must outlive the parameters, which keep a pointer to its end flag.
template <typename AlgorithmParameters>
void silence(AlgorithmParameters& algorithm, const OptimizeParameters& parameters, const AlgorithmFormatter& formatter)
{
    algorithm.verbosity_level = 0;
    // The timer has to be copied before the flag is added; the other way round, the assignment
    // would overwrite the flag and the job would miss the stop signal.
    algorithm.timer = parameters.timer;
    algorithm.timer.add_end_boolean(formatter.end_flag());
}

// The mode of the one-dimensional runs inside the bounds: on the calling thread when the
// optimiser is, else not anytime.
OptimizationMode bound_mode(OptimizationMode mode)
{
    return mode == OptimizationMode::NotAnytimeSequential ? OptimizationMode::NotAnytimeSequential
                                                          : OptimizationMode::NotAnytime;
}

}  // namespace

BendersDecompositionParameters benders_decomposition_job_parameters(const OptimizeParameters& parameters,
                                                                    AlgorithmFormatter& formatter)
{
    BendersDecompositionParameters benders;
    silence(benders, parameters, formatter);
    benders.linear_programming_solver_name = parameters.linear_programming_solver_name;
    benders.optimization_mode = parameters.optimization_mode;
    benders.maximum_number_of_iterations = parameters.not_anytime_benders_decomposition_iterations;
    // The callback receives the base output type, while the iteration count sits in the derived
    // one, hence the cast. Being a cast to a reference, it throws std::bad_cast if the output is
    // of another type.
    benders.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(
            output.solution_pool.best(),
            "BD " + std::to_string(dynamic_cast<const BendersDecompositionOutput&>(output).number_of_iterations));
        formatter.update_bounds(output);
    };
    // The returned parameters still refer to the formatter through the callback and the timer, so
    // they must not be used after it is gone.
    return benders;
}

void run_benders_decomposition(const Instance& instance, const OptimizeParameters& parameters,
                               AlgorithmFormatter& formatter)
{
    benders_decomposition(instance, benders_decomposition_job_parameters(parameters, formatter));
}

BendersDecompositionContiguityParameters benders_decomposition_contiguity_job_parameters(
    const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    BendersDecompositionContiguityParameters benders;
    silence(benders, parameters, formatter);
    benders.optimization_mode = parameters.optimization_mode;
    // In the anytime mode the limit keeps the default of the parameter type; the other modes take
    // the caller's limit, so that the job can end by itself.
    if (parameters.optimization_mode != OptimizationMode::Anytime)
        benders.maximum_number_of_iterations = parameters.not_anytime_benders_decomposition_contiguity_iterations;
    benders.new_solution_callback = [&formatter](const Output& output) {
        // The solution goes in before the bounds, so the end test that follows a new bound already
        // compares it with this solution.
        formatter.update_solution(
            output.solution_pool.best(),
            "BDC "
                + std::to_string(dynamic_cast<const BendersDecompositionContiguityOutput&>(output).number_of_iterations));
        formatter.update_bounds(output);
    };
    return benders;
}

void run_benders_decomposition_contiguity(const Instance& instance, const OptimizeParameters& parameters,
                                          AlgorithmFormatter& formatter)
{
    benders_decomposition_contiguity(instance, benders_decomposition_contiguity_job_parameters(parameters, formatter));
}

void run_conservative_scales(const Instance& instance, const OptimizeParameters& parameters,
                             AlgorithmFormatter& formatter)
{
    ConservativeScalesParameters scales;
    silence(scales, parameters, formatter);
    scales.linear_programming_solver_name = parameters.linear_programming_solver_name;
    // An optimiser in the anytime mode gives NotAnytime here, while NotAnytimeSequential passes
    // through unchanged.
    scales.optimization_mode = bound_mode(parameters.optimization_mode);
    // Only bounds are forwarded, never a solution. The job can still end the whole search: if
    // another job has stored a solution with 7 bins and this one proves a bound of 7, the
    // formatter raises the end flag.
    scales.new_solution_callback = [&formatter](const Output& output) { formatter.update_bounds(output); };
    conservative_scales(instance, scales);
}

void run_bar_relaxation(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    BarRelaxationParameters relaxation;
    silence(relaxation, parameters, formatter);
    relaxation.linear_programming_solver_name = parameters.linear_programming_solver_name;
    relaxation.optimization_mode = bound_mode(parameters.optimization_mode);
    // The formatter takes from this output the infeasibility and the bound of the instance's own
    // objective; bounds of other objectives are ignored.
    relaxation.new_solution_callback = [&formatter](const Output& output) { formatter.update_bounds(output); };
    bar_relaxation(instance, relaxation);
}

}  // namespace packing::rectangle
