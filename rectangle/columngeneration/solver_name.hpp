#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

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

// Reads one word ("Highs" or "highs", and so on); an unknown word sets the stream's fail state
// and leaves the value unchanged.
std::istream& operator>>(std::istream& is, SolverName& solver_name);
// "CLP", "Highs", "CPLEX", "Xpress" or "Knitro"; nothing for another value.
std::ostream& operator<<(std::ostream& os, SolverName solver_name);

}  // namespace columngeneration
