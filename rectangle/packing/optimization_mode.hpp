#pragma once

#include <cstdint>
#include <istream>

namespace packing {

// How an optimiser call runs its algorithms: side by side and reporting as it goes, or to the
// end before answering (deterministically, or all on the calling thread).
enum class OptimizationMode : std::int32_t {
    Anytime = 0,
    NotAnytime = 1,
    NotAnytimeDeterministic = 2,
    NotAnytimeSequential = 3,
};

std::istream& operator>>(std::istream& is, OptimizationMode& optimization_mode);

}  // namespace packing
