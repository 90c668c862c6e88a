#pragma once

#include "rectangle/reduction.hpp"

namespace packing::rectangle::testing {

// A silent reduction; with `reduce` off it only records the instance, so that a test can call
// one rule on the untouched state.
inline ReductionParameters reduction_parameters(bool reduce = true)
{
    ReductionParameters parameters;
    parameters.verbosity_level = 0;
    parameters.reduce = reduce;
    return parameters;
}

}  // namespace packing::rectangle::testing
