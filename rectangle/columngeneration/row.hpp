#pragma once

#include <string>

namespace columngeneration {

// One constraint of a master problem: lower bound ≤ activity ≤ upper bound.
struct Row {
    std::string name;
    double lower_bound = 0;  // may be -inf
    double upper_bound = 0;  // may be +inf
    // The range of the coefficients any column may have in this row. A row whose coefficients
    // cannot be negative only gains activity as columns are added, so a column that no longer
    // fits can be discarded.
    double coefficient_lower_bound = 0;
    double coefficient_upper_bound = 0;
    // Activity of fixed columns above upper bound + tolerance is infeasible; at or above
    // upper bound - tolerance it saturates the row.
    double tolerance = 0;
};

}  // namespace columngeneration
