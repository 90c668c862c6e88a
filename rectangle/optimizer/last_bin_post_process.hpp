#pragma once

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"
#include "rectangle/optimizer/output.hpp"

namespace packing::rectangle {

// Bin packing with leftovers, after a run that was not anytime: packs the items of the last
// bin of the best solution again, alone in a bin of that type, with the guides that push the
// items towards one corner, so that the leftover grows. The result replaces the last bin when
// the formatter finds it better. Does nothing when the run does not qualify.
void post_process_last_bin(const Instance& instance, const OptimizeParameters& parameters, const Output& output,
                           AlgorithmFormatter& formatter, const AlgorithmWrappers& algorithms);

}  // namespace packing::rectangle
