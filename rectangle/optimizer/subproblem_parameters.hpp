#pragma once

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"

namespace packing::rectangle {

// Parameters of a recursive optimiser call on a sub-instance of a meta-algorithm: silent,
// stopped by the caller's timer and by the end flag of the formatter the caller reports to,
// and not anytime (run on the calling thread when the caller is). Every algorithm switch is
// off, so the call chooses its algorithms from the sub-instance.
OptimizeParameters subproblem_parameters(const OptimizeParameters& caller, const AlgorithmFormatter& formatter);

}  // namespace packing::rectangle
