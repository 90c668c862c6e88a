#pragma once

#include "rectangle/columngeneration/detail/column_generation_data.hpp"

namespace columngeneration::detail {

struct PhaseResult {
    // Phase 1 ended with a dummy column in use: the restricted master cannot be made feasible.
    bool infeasible = false;
    // A stop condition or the iteration limit ended the phase: the call must return at once.
    bool stopped = false;
};

// Builds the restricted master of one phase (phase 1: feasibility, with dummy columns and the
// objective ignored; phase 2: optimality) and iterates solve, price, add until the phase ends.
// Leaves the final relaxation solution in the output.
PhaseResult column_generation_phase(ColumnGenerationData& data, bool phase_1);

}  // namespace columngeneration::detail
