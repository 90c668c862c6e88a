/*
 * Carries what the main output has already proven into a job's own output. It only tightens: the
 * infeasibility flag is raised but never cleared, and the bound of the instance's objective
 * becomes the better of the two.
 */
#include "rectangle/optimizer/job_context.hpp"

#include <algorithm>

namespace packing::rectangle {

void seed_job_output(const Output& main_output, Output& job_output, Objective objective)
{
    if (main_output.is_proven_infeasible)
        job_output.is_proven_infeasible = true;
    switch (objective) {
    case Objective::BinPacking:
        job_output.bin_packing_bound = std::max(job_output.bin_packing_bound, main_output.bin_packing_bound);
        break;
    case Objective::OpenDimensionX:
        job_output.open_dimension_x_bound =
            std::max(job_output.open_dimension_x_bound, main_output.open_dimension_x_bound);
        break;
    case Objective::OpenDimensionY:
        job_output.open_dimension_y_bound =
            std::max(job_output.open_dimension_y_bound, main_output.open_dimension_y_bound);
        break;
    case Objective::Knapsack:
        // The profit is bounded from above, so the smaller value is the tighter one: 90 and 100
        // give 90.
        job_output.knapsack_bound = std::min(job_output.knapsack_bound, main_output.knapsack_bound);
        break;
    case Objective::VariableSizedBinPacking:
        job_output.variable_sized_bin_packing_bound =
            std::max(job_output.variable_sized_bin_packing_bound, main_output.variable_sized_bin_packing_bound);
        break;
    // Other objectives take over only the infeasibility flag.
    default:
        break;
    }
}

}  // namespace packing::rectangle
