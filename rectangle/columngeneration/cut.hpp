#pragma once

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace columngeneration {

// A valid inequality that the pricing solver separates. It stores no coefficients: the pricing
// solver answers the coefficient of each column.
struct Cut {
    std::string name;
    double lower_bound = -std::numeric_limits<double>::infinity();
    double upper_bound = 0;
    // A cut is violated when its activity leaves [lower - tolerance, upper + tolerance].
    double tolerance = 0.001;
    // The pricing solver's own description of the cut.
    std::shared_ptr<void> extra;
};

using CutPtr = std::shared_ptr<const Cut>;
// (cut, dual value) pairs.
using CutDuals = std::vector<std::pair<CutPtr, double>>;

// A branching decision of a search over the master; the framework only hands lists of them
// through to the pricing solver.
class BranchingDecision {};

using BranchingDecisions = std::vector<std::shared_ptr<const BranchingDecision>>;

}  // namespace columngeneration
