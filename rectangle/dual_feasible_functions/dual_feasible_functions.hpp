#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace packing::rectangle {

using DualFeasibleFunctionsParameters = packing::Parameters<Instance, Solution, Output>;

class DualFeasibleFunctionsOutput : public Output {
public:
    using Output::Output;
};

// The thresholds of one bin type, per direction: the values of k, and for each k how many
// small items fit across the bin and how many fit beside each long length.
struct DualFeasibleFunctionParameterTable {
    std::vector<Length> x_parameters;
    std::vector<Length> y_parameters;
    std::vector<std::int32_t> x_capacity_values;
    std::vector<std::map<Length, std::int32_t>> x_large_item_values;
    std::vector<std::int32_t> y_capacity_values;
    std::vector<std::map<Length, std::int32_t>> y_large_item_values;
};

// The most violated transformed capacity of one bin's content, if any.
struct DualFeasibleFunctionCut {
    bool found = false;
    std::vector<double> coefficients;  // per item type, in id order
    double capacity = 0;
    double violation = 0;
};

DualFeasibleFunctionParameterTable compute_parameter_table(const Instance& instance, BinTypeId bin_type_id);

// The value of an item type under family `x_family` across the bin (threshold kx, width W) times
// family `y_family` along it (ky, height H); the smaller of the two orientations when it may turn.
std::int64_t item_value(const ItemType& item_type, int x_family, int y_family, std::size_t kx_index,
                        std::size_t ky_index, Length width, Length height, const DualFeasibleFunctionParameterTable& table);

// The best profit of the item types that fit some bin, each copy taking its value of the
// capacity, fractions allowed; values of 0 or less cost nothing.
double fractional_knapsack_bound(const Instance& instance, const std::vector<std::int64_t>& values, double capacity);

// A bound from products of dual feasible functions across and along the bin, for an instance
// with one bin type: the number of bins (BinPacking, with a bound of the rotated items in a
// square bin when some item may turn), a proof of infeasibility (Feasibility) or an upper
// bound on the profit (Knapsack), reported through its own formatter. When the parameters' timer
// ends, it reports the bound of the combinations evaluated so far. Any other objective or number
// of bin types is refused with the bare signature (invalid argument).
DualFeasibleFunctionsOutput dual_feasible_functions(const Instance& instance,
                                                    const DualFeasibleFunctionsParameters& parameters);

// The combination of families and thresholds under which the content of one bin of the bin
// type (item type id, copies) exceeds its transformed capacity the most.
DualFeasibleFunctionCut find_most_violated_dual_feasible_function_cut(
    const Instance& instance, BinTypeId bin_type_id, const std::vector<std::pair<ItemTypeId, ItemCount>>& content);

}  // namespace packing::rectangle
