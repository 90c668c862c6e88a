#pragma once

#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"
#include "rectangle/columngeneration/detail/column_generation_data.hpp"

#include <vector>

namespace columngeneration::detail {

// The columns of one pricing attempt made by diving, with the bound term and row activities of
// its first pricing call.
struct DivingPricing {
    std::vector<ColumnPtr> generated_columns;
    double overcost = 0;
    std::vector<double> row_activities;
};

// Prices repeatedly, each time fixing greedily (as many copies as the model's rows allow) the
// columns just generated, most improving first for the LP duals, so that the pricing solver
// goes on with columns that fit beside them. Every column with elements that any step returns
// is a generated column of the attempt. Stops when a step returns no column that is not tabu,
// or fixes none.
DivingPricing internal_diving_pricing(const ColumnGenerationData& data, bool phase_1,
                                      const std::vector<double>& separation_point, const CutDuals& cut_duals,
                                      const std::vector<double>& lp_duals);

}  // namespace columngeneration::detail
