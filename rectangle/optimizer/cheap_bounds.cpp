#include "rectangle/optimizer/cheap_bounds.hpp"

#include "rectangle/dual_feasible_functions/dual_feasible_functions.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/optimizer/trivial_bounds.hpp"
#include "rectangle/opttools/timer.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace packing::rectangle {
namespace {

// The longest bin of the relaxation in units of the request. Areas of sheets in hundredths of
// a millimetre reach 10^10 and more, beyond what the one-dimensional searches can square and
// sum; above this length the relaxation counts in units of a larger area.
constexpr Area kLongestRelaxationBin = Area{1} << 20;

// The share of the time left that each of the bounds before the jobs may take.
constexpr double kBoundTimeShare = 0.1;

// The area of one unit of length of the relaxation: 1, or the smallest that brings the largest
// bin down to the longest relaxation bin.
Area relaxation_unit(const Instance& instance)
{
    Area largest = 0;
    for (const BinType& bin_type : instance.bin_types())
        largest = std::max(largest, bin_type.area());
    return largest <= kLongestRelaxationBin ? 1 : (largest + kLongestRelaxationBin - 1) / kLongestRelaxationBin;
}

// The caller's timer, limited to a share of the time left.
opttools::Timer share_of_time_left(const opttools::Timer& timer)
{
    opttools::Timer share = timer;
    const double elapsed = timer.elapsed_time();
    if (timer.time_limit > elapsed)
        share.time_limit = elapsed + kBoundTimeShare * (timer.time_limit - elapsed);
    return share;
}

}  // namespace

void optimize_onedimensional_bound(const Instance& instance, const OptimizeParameters& parameters,
                                   AlgorithmFormatter& formatter)
{
    // Bins rounded up and items rounded down to whole units: every packing of the instance
    // stays a packing of the relaxation, so its bounds stay bounds. An item that rounds to
    // nothing counts as one unit in a bin that grows by one unit per such copy.
    const Area unit = relaxation_unit(instance);
    ItemCount tiny_items = 0;
    if (unit > 1)
        for (const ItemType& item_type : instance.item_types())
            if (item_type.area() > 0 && item_type.area() < unit)
                tiny_items += item_type.copies;
    // Leftovers are no bound: the relaxation of a bin packing with leftovers is a bin packing,
    // whose searches end as soon as they meet their bound (a relaxation with leftovers never
    // would, and would take the whole time limit from the rectangle searches) and which proves
    // infeasibility just as well, by a bound above the bins there are.
    const bool leftovers = instance.objective() == Objective::BinPackingWithLeftovers;
    onedimensional::InstanceBuilder builder;
    builder.set_objective(leftovers ? Objective::BinPacking : instance.objective());
    // A packing may use any of the bins, but the one-dimensional searches over the number of
    // bins try the first bins of the list: largest first, the first k bins are the k that hold
    // the most, and what does not fit into them fits into no k bins.
    std::vector<BinTypeId> order(static_cast<std::size_t>(instance.number_of_bin_types()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&instance](BinTypeId a, BinTypeId b) {
        return instance.bin_type(a).area() > instance.bin_type(b).area();
    });
    for (const BinTypeId source_id : order) {
        const BinType& bin_type = instance.bin_type(source_id);
        const BinTypeId bin_type_id = builder.add_bin_type((bin_type.area() + unit - 1) / unit + tiny_items);
        builder.set_bin_type_cost(bin_type_id, bin_type.cost);
        builder.set_bin_type_copies(bin_type_id, bin_type.copies);
        builder.set_bin_type_copies_min(bin_type_id, leftovers ? 0 : bin_type.copies_min);
    }
    for (const ItemType& item_type : instance.item_types()) {
        if (item_type.area() <= 0)
            continue;
        const ItemTypeId item_type_id = builder.add_item_type(std::max<Area>(item_type.area() / unit, 1));
        builder.set_item_type_profit(item_type_id, item_type.profit);
        builder.set_item_type_copies(item_type_id, item_type.copies);
    }
    const onedimensional::Instance relaxation = builder.build();

    onedimensional::OptimizeParameters relaxation_parameters;
    relaxation_parameters.verbosity_level = 0;
    // Its bounds come first; what then takes long is the search for a one-dimensional packing
    // that meets them, which the rectangle searches do not need. A share of the time left keeps
    // them from starting with nothing.
    relaxation_parameters.timer = share_of_time_left(parameters.timer);
    relaxation_parameters.timer.add_end_boolean(formatter.end_flag());
    relaxation_parameters.optimization_mode = parameters.optimization_mode == OptimizationMode::NotAnytimeSequential
                                                  ? OptimizationMode::NotAnytimeSequential
                                                  : OptimizationMode::NotAnytime;
    relaxation_parameters.linear_programming_solver = parameters.linear_programming_solver_name;
    const onedimensional::Output output = onedimensional::optimize(relaxation, relaxation_parameters);

    if (output.is_proven_infeasible)
        formatter.update_infeasible();
    switch (instance.objective()) {
    case Objective::BinPacking:
        formatter.update_bin_packing_bound(output.bin_packing_bound);
        break;
    case Objective::Knapsack:
        formatter.update_knapsack_bound(output.knapsack_bound + resource_penalty_term(instance));
        break;
    case Objective::VariableSizedBinPacking:
        formatter.update_variable_sized_bin_packing_bound(output.variable_sized_bin_packing_bound);
        break;
    default:
        break;
    }
}

void optimize_dual_feasible_functions(const Instance& instance, const OptimizeParameters& parameters,
                                      AlgorithmFormatter& formatter)
{
    DualFeasibleFunctionsParameters bound_parameters;
    bound_parameters.verbosity_level = 0;
    // A hundred item types that may turn cost it about a second: it keeps what it has found
    // when its share of the time is up.
    bound_parameters.timer = share_of_time_left(parameters.timer);
    bound_parameters.new_solution_callback = [&formatter](const Output& output) { formatter.update_bounds(output); };
    dual_feasible_functions(instance, bound_parameters);
}

}  // namespace packing::rectangle
