#pragma once

#include <cstdint>

namespace columngeneration {

// The linear-programming solver that an algorithm asks for. The model adapter serves every
// name this build has a solver for; the names keep their numbers in every build.
enum class SolverName : std::int32_t {
    CLP = 0,
    Highs = 1,
    CPLEX = 2,
    Xpress = 3,
    Knitro = 4,
};

}  // namespace columngeneration
