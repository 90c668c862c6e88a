// The steps of the optimiser that run before any job: the trivial bounds, the dual feasible
// functions and the exact knapsack of a single bin.

#include "rectangle/knapsack/dynamic_programming_primal_dual.hpp"
#include "rectangle/knapsack/instance.hpp"
#include "rectangle/onedimensional/dual_feasible_functions.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/nested_parameters.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace packing::onedimensional {
namespace {

// The most profit the items fit into the bins' total length can give, the last item cut to the
// length that is left. Items that lose profit never raise the optimum and are left out; items
// that take no length give all their profit.
double fractional_knapsack_bound(const Instance& instance)
{
    Length capacity = 0;
    for (const BinType& bin_type : instance.bin_types())
        capacity += bin_type.copies * bin_type.length;
    double bound = 0;
    std::vector<ItemTypeId> sized;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance.item_type(item_type_id);
        if (item_type.profit <= 0 || !instance.item_type_fits_some_bin_type(item_type_id))
            continue;
        if (item_type.nested_length() <= 0)
            bound += item_type.copies * item_type.profit;
        else
            sized.push_back(item_type_id);
    }
    std::sort(sized.begin(), sized.end(), [&instance](ItemTypeId a, ItemTypeId b) {
        const ItemType& item_a = instance.item_type(a);
        const ItemType& item_b = instance.item_type(b);
        return static_cast<double>(item_a.nested_length()) * item_b.profit
               < static_cast<double>(item_b.nested_length()) * item_a.profit;
    });
    for (const ItemTypeId item_type_id : sized) {
        if (capacity <= 0)
            break;
        const ItemType& item_type = instance.item_type(item_type_id);
        const Length length = item_type.nested_length();
        if (item_type.copies * length > capacity) {
            bound += static_cast<double>(capacity) / static_cast<double>(length) * item_type.profit;
            capacity = 0;
        } else {
            capacity -= item_type.copies * length;
            bound += item_type.copies * item_type.profit;
        }
    }
    return bound;
}

// The bins the items' total length needs. The longest bins are counted first, so that the
// count is a lower bound whatever the order of the bin types.
std::int64_t length_bin_packing_bound(const Instance& instance)
{
    Length remaining = 0;
    for (const ItemType& item_type : instance.item_types())
        remaining += item_type.nested_length() * item_type.copies;
    std::vector<BinTypeId> order(at(instance.number_of_bin_types()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&instance](BinTypeId a, BinTypeId b) {
        return instance.bin_type(a).length > instance.bin_type(b).length;
    });
    std::int64_t bound = 0;
    for (const BinTypeId bin_type_id : order) {
        const BinType& bin_type = instance.bin_type(bin_type_id);
        if (remaining <= 0)
            break;
        const std::int64_t bins = std::min<std::int64_t>((remaining + bin_type.length - 1) / bin_type.length,
                                                         bin_type.copies);
        remaining -= bins * bin_type.length;
        bound += bins;
    }
    return bound;
}

// The cost of all bins less the most cost that the optional bins left out can save: what they
// leave must still hold the items and the mandatory bins.
void update_variable_sized_bin_packing_bound(const Instance& instance, const OptimizeParameters& parameters,
                                             AlgorithmFormatter& formatter)
{
    Length mandatory = 0;
    Length total = 0;
    double cost = 0;
    for (const BinType& bin_type : instance.bin_types()) {
        mandatory += bin_type.length * bin_type.copies_min;
        total += bin_type.length * bin_type.copies;
        cost += static_cast<double>(bin_type.copies) * bin_type.cost;
    }
    Length items = 0;
    for (const ItemType& item_type : instance.item_types())
        items += item_type.nested_length() * item_type.copies;
    const Length spare = total - std::max(mandatory, items);
    if (spare <= 0) {
        formatter.update_variable_sized_bin_packing_bound(cost);
        return;
    }

    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(spare);
    for (const BinType& bin_type : instance.bin_types()) {
        const BinCount optional = bin_type.copies - bin_type.copies_min;
        if (optional <= 0 || bin_type.length <= 0 || bin_type.length > spare)
            continue;
        const ItemTypeId item_type_id = builder.add_item_type(bin_type.length);
        builder.set_item_type_profit(item_type_id, bin_type.cost);
        builder.set_item_type_copies(item_type_id, static_cast<ItemCount>(optional));
    }
    OptimizeParameters knapsack_parameters = nested_parameters(parameters, formatter.end_flag());
    knapsack_parameters.optimization_mode = OptimizationMode::NotAnytime;
    const Output knapsack = optimize(builder.build(), knapsack_parameters);
    // The knapsack's bound, not its best packing: a run stopped early must not overstate what
    // can be saved.
    formatter.update_variable_sized_bin_packing_bound(cost - knapsack.knapsack_bound);
}

}  // namespace

OptimizeParameters nested_parameters(const OptimizeParameters& caller, const std::atomic<bool>* end_flag)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer = caller.timer;
    if (end_flag != nullptr)
        parameters.timer.add_end_boolean(end_flag);
    parameters.linear_programming_solver = caller.linear_programming_solver;
    return parameters;
}

void update_trivial_bounds(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter)
{
    switch (instance.objective()) {
    case Objective::Knapsack:
        formatter.update_knapsack_bound(fractional_knapsack_bound(instance) + instance.resource_penalty_gain());
        break;
    case Objective::BinPacking:
        formatter.update_bin_packing_bound(length_bin_packing_bound(instance));
        break;
    case Objective::VariableSizedBinPacking:
        update_variable_sized_bin_packing_bound(instance, parameters, formatter);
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
    bound_parameters.timer = parameters.timer;
    bound_parameters.new_solution_callback = [&formatter](const Output& output) { formatter.update_bounds(output); };
    dual_feasible_functions(instance, bound_parameters);
}

void optimize_single_bin_knapsack(const Instance& instance, const OptimizeParameters& parameters,
                                  AlgorithmFormatter& formatter)
{
    const Length capacity = instance.bin_type(0).length;
    // Copies in chunks of 1, 2, 4, ... so that every count of copies is a choice of chunks.
    struct Chunk {
        ItemTypeId item_type_id;
        ItemCount copies;
    };
    std::vector<Chunk> chunks;
    // Items that take no length and give profit go in whole; items that lose profit stay out.
    std::vector<ItemTypeId> free_items;
    knapsack::InstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const ItemTypeId item_type_id : instance.bin_type(0).item_type_ids) {
        const ItemType& item_type = instance.item_type(item_type_id);
        if (item_type.copies <= 0 || item_type.profit <= 0)
            continue;
        const Length length = item_type.nested_length();
        if (length <= 0) {
            free_items.push_back(item_type_id);
            continue;
        }
        ItemCount left = item_type.copies;
        for (ItemCount chunk = 1; left > 0; chunk *= 2) {
            const ItemCount copies = std::min(chunk, left);
            left -= copies;
            if (copies * length > capacity)
                break;
            chunks.push_back({item_type_id, copies});
            builder.add_item(copies * item_type.profit, copies * length);
        }
    }
    const knapsack::Instance knapsack = builder.build();

    knapsack::DynamicProgrammingPrimalDualParameters knapsack_parameters;
    knapsack_parameters.verbosity_level = 0;
    knapsack_parameters.timer = parameters.timer;
    knapsack_parameters.timer.add_end_boolean(formatter.end_flag());
    knapsack_parameters.pairing = true;
    const knapsack::DynamicProgrammingPrimalDualOutput result =
        knapsack::dynamic_programming_primal_dual(knapsack, knapsack_parameters);

    SolutionBuilder solution_builder(instance);
    const BinPos bin_pos = solution_builder.add_bin(0, 1);
    // The items' profit, before the resources' penalties and gains.
    double item_profit = 0;
    const auto add = [&](ItemTypeId item_type_id, ItemCount copies) {
        for (ItemCount copy = 0; copy < copies; ++copy)
            solution_builder.add_item(bin_pos, item_type_id);
        item_profit += copies * instance.item_type(item_type_id).profit;
    };
    for (knapsack::ItemId item_id = 0; item_id < knapsack.number_of_items(); ++item_id)
        if (result.solution.contains(item_id))
            add(chunks[at(item_id)].item_type_id, chunks[at(item_id)].copies);
    for (const ItemTypeId item_type_id : free_items)
        add(item_type_id, instance.item_type(item_type_id).copies);
    const Solution solution = solution_builder.build();
    if (solution.feasible())
        formatter.update_solution(solution, "DP");
    // Only a programme that ran to its end proves its packing optimal. It knows neither the
    // nesting of the first item nor the resources, so its profit bounds every packing once the
    // most that resources can add is added.
    if (result.value == result.bound)
        formatter.update_knapsack_bound(item_profit + instance.resource_penalty_gain());
}

}  // namespace packing::onedimensional
