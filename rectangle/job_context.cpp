/*
 * Decides where each job reports: straight to the caller's parameters and main formatter, or, in
 * deterministic mode, to a private output and formatter. The constructor prepares one silenced
 * copy of the parameters that the private formatters share.
 */
#include "rectangle/job_context.hpp"

#include <algorithm>

namespace packing::rectangle {

JobContext::JobContext(const Instance& instance, const OptimizeParameters& parameters,
                       AlgorithmFormatter& main_formatter, const Output& main_output)
    : instance_(instance),
      parameters_(parameters),
      main_formatter_(main_formatter),
      main_output_(main_output),
      deterministic_(parameters.optimization_mode == OptimizationMode::NotAnytimeDeterministic),
      sub_parameters_(parameters)
{
    // Ties the copied timer to the main formatter, so ending the main run also ends the jobs that
    // use the copy.
    sub_parameters_.timer.add_end_boolean(main_formatter.end_flag());
    sub_parameters_.verbosity_level = 0;
    sub_parameters_.messages_to_stdout = false;
    sub_parameters_.messages_path.clear();
    sub_parameters_.messages_streams.clear();
    sub_parameters_.json_output = false;
    // Replaces the caller's callback, which would otherwise be called for solutions of single
    // jobs.
    sub_parameters_.new_solution_callback = [](const Output&) {};
}

// The returned references stay valid while later jobs are added, because list elements do not
// move. The lists grow without a lock, so calls must not overlap.
JobContext::JobReporting JobContext::next_job()
{
    if (!deterministic_)
        return {parameters_, main_formatter_};

    // A job's output starts from what the main output already proves.
    Output& output = job_outputs_.emplace_back(instance_);
    if (main_output_.is_proven_infeasible)
        output.is_proven_infeasible = true;
    // Lower bounds combine by maximum, so 7 and 9 give 9. The knapsack bound is an upper bound and
    // takes the minimum.
    switch (instance_.objective()) {
    case Objective::BinPacking:
        output.bin_packing_bound = std::max(output.bin_packing_bound, main_output_.bin_packing_bound);
        break;
    case Objective::OpenDimensionX:
        output.open_dimension_x_bound = std::max(output.open_dimension_x_bound, main_output_.open_dimension_x_bound);
        break;
    case Objective::OpenDimensionY:
        output.open_dimension_y_bound = std::max(output.open_dimension_y_bound, main_output_.open_dimension_y_bound);
        break;
    case Objective::Knapsack:
        output.knapsack_bound = std::min(output.knapsack_bound, main_output_.knapsack_bound);
        break;
    case Objective::VariableSizedBinPacking:
        output.variable_sized_bin_packing_bound =
            std::max(output.variable_sized_bin_packing_bound, main_output_.variable_sized_bin_packing_bound);
        break;
    default:
        break;
    }
    AlgorithmFormatter& formatter = job_formatters_.emplace_back(instance_, sub_parameters_, output);
    return {sub_parameters_, formatter};
}

}  // namespace packing::rectangle
