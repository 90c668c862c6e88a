#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"

namespace packing::rectangle {

// The one-dimensional relaxation, in which every bin and every item becomes a length equal to
// its area (in units of a larger area for very large sheets), solved by the one-dimensional
// optimiser in a tenth of the time left (and stopped with the formatter): its proof of
// infeasibility, and its bound of the bins, the profit or the cost. A bin packing with
// leftovers is relaxed to a bin packing.
void optimize_onedimensional_bound(const Instance& instance, const OptimizeParameters& parameters,
                                   AlgorithmFormatter& formatter);

// The bound of the dual feasible functions, for an instance with one bin type, in a tenth of the
// time left.
void optimize_dual_feasible_functions(const Instance& instance, const OptimizeParameters& parameters,
                                      AlgorithmFormatter& formatter);

}  // namespace packing::rectangle
