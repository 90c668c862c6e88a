#pragma once

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/job_context.hpp"

namespace packing::rectangle {

// A job's own output (deterministic mode) starts with the main output's infeasibility and its
// bound of the objective.
void seed_job_output(const Output& main_output, Output& job_output, Objective objective);

using JobContext = packing::JobContext<Instance, OptimizeParameters, AlgorithmFormatter, Output>;
using JobList = packing::JobList<JobContext>;

}  // namespace packing::rectangle
