#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/output.hpp"
#include "rectangle/onedimensional/parameters.hpp"

#include <vector>

namespace packing::onedimensional {

using DualFeasibleFunctionsParameters = Parameters;

class DualFeasibleFunctionsOutput : public Output {
public:
    using Output::Output;
};

// The thresholds of the three families over an instance with one bin type: each nested item
// length up to the bin length (its complement when longer than half the bin), and half the bin.
std::vector<Length> dual_feasible_function_thresholds(const Instance& instance);

// One threshold's transformed item lengths (per item type, in id order) and capacity, for
// family 0, 1 or 2.
struct TransformedLengths {
    std::vector<std::int64_t> item_values;
    std::int64_t capacity = 0;
};
std::vector<TransformedLengths> dual_feasible_function_values(const Instance& instance, Length k);

// A bound from the three families of dual feasible functions over thresholds drawn from the
// item lengths, for an instance with one bin type: the number of bins (BinPacking), a proof
// of infeasibility (Feasibility) or an upper bound on the profit (Knapsack), reported through
// its own formatter and so to the parameters' callback. Finds no solution. Any other objective
// or number of bin types is refused with the bare signature (invalid argument).
DualFeasibleFunctionsOutput dual_feasible_functions(const Instance& instance,
                                                    const DualFeasibleFunctionsParameters& parameters);

}  // namespace packing::onedimensional
