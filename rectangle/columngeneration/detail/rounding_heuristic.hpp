#pragma once

#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"
#include "rectangle/columngeneration/detail/column_generation_data.hpp"

#include <vector>

namespace columngeneration::detail {

// Turns the current relaxation into an integer solution: takes the master's columns, largest
// value first, as many times as the rows (and the incumbent's value) allow, then completes
// the partial solution with further pricing calls at the LP duals until every row holds. A
// feasible result is offered to the formatter. Columns that the completion generates join the
// column pool and the output's columns. `master_columns`: the real columns of the restricted
// master with their primal values.
void run_rounding_heuristic(ColumnGenerationData& data, const ColumnValues& master_columns,
                            const std::vector<double>& lp_duals, const CutDuals& cut_duals);

}  // namespace columngeneration::detail
