#pragma once

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/output.hpp"
#include "rectangle/columngeneration/parameters.hpp"

namespace columngeneration {

// Column generation made into a heuristic for the integer problem: a tree search whose nodes
// each fix one more column at an integer value and solve the relaxation again under all the
// fixings of their path. A node's children fix the chosen column at its rounded value or at
// one, two or three units less (the discrepancies); nodes with at most one discrepancy are
// taken first and deepest first, so the search dives before it backtracks. Solutions come
// from integral relaxations and from rounding every relaxation down and to the nearest.
// Runs on the caller's thread until the tree is exhausted, the gap is closed or a stop.
LimitedDiscrepancySearchOutput limited_discrepancy_search(const Model& model,
                                                          const LimitedDiscrepancySearchParameters& parameters);

}  // namespace columngeneration
