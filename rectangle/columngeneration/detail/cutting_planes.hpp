#pragma once

#include "rectangle/columngeneration/detail/column_generation_data.hpp"

namespace columngeneration::detail {

// The bounds of the LP cuts minus their activity in the fixed columns, for the masters of the
// next cutting-plane iteration.
void compute_cut_residual_bounds(ColumnGenerationData& data);

// Adds the most violated cut, from the candidates of the last separation or else from a new
// one, and drops the master's cuts that have become slack. False when no cut is violated.
bool add_violated_cut(ColumnGenerationData& data);

}  // namespace columngeneration::detail
