#pragma once

#include "rectangle/benders/benders_decomposition.hpp"
#include "rectangle/benders_contiguity/benders_decomposition_contiguity.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"

namespace packing::rectangle {

// The settings of the two Benders decompositions as optimiser jobs: silent, on the optimiser's
// timer and end flag, in its mode, with the iteration limit of the modes that are not anytime,
// and reporting to the formatter. A caller may raise the verbosity to see their log.
BendersDecompositionParameters benders_decomposition_job_parameters(const OptimizeParameters& parameters,
                                                                    AlgorithmFormatter& formatter);
BendersDecompositionContiguityParameters benders_decomposition_contiguity_job_parameters(
    const OptimizeParameters& parameters, AlgorithmFormatter& formatter);

}  // namespace packing::rectangle
