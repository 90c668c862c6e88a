/*
 * Decides which algorithms run on an instance. The caller's switches are read first, then
 * corrected for instances of at most one bin and for the objective; what is still on after that
 * stands. Where nothing is on and the objective has not settled the matter, two measures of the
 * instance, items per bin and copies per item type, pick a default set.
 */
#include "rectangle/onedimensional/optimize.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace packing::onedimensional {
namespace {

// How the items compare with the bins: D, the items of mean length that fit in the longest
// bin, and M, the mean copies per item type (not a number without item types).
struct InstanceShape {
    std::int64_t items_per_bin = 0;
    double copies_per_item_type = 0;
};

InstanceShape shape_of(const Instance& instance)
{
    InstanceShape shape;
    double total_length = 0;
    std::int64_t total_copies = 0;
    for (const ItemType& item_type : instance.item_types()) {
        // The copies are widened before the multiplication, so the product is formed in 64 bits.
        total_length += static_cast<double>(static_cast<std::int64_t>(item_type.copies) * item_type.length);
        total_copies += item_type.copies;
    }
    if (instance.number_of_items() > 0) {
        const double mean_length = total_length / static_cast<double>(instance.number_of_items());
        const double items_per_bin = static_cast<double>(instance.largest_bin_length()) / mean_length;
        // The cap comes before the cast because converting a double beyond the target's range is
        // undefined. A mean length of 0 with a positive bin length gives infinity and takes the
        // cap too. Otherwise the fraction is dropped: a longest bin of 100 and a mean length of 30
        // give 3.
        shape.items_per_bin = items_per_bin >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
                                  ? std::numeric_limits<std::int32_t>::max()
                                  : static_cast<std::int32_t>(items_per_bin);
    }
    shape.copies_per_item_type =
        static_cast<double>(total_copies) / static_cast<double>(instance.number_of_item_types());
    return shape;
}

// The objective's own settings; true when they make the choice.
bool adjust_to_objective(const Instance& instance, AlgorithmSwitches& on)
{
    switch (instance.objective()) {
    case Objective::Knapsack:
    case Objective::Feasibility:
    case Objective::BinPacking:
        // Clearing a switch may leave nothing on although the caller asked for something; the
        // default set is then picked as if nothing had been asked.
        on.dichotomic_search = false;
        return false;
    case Objective::BinPackingWithLeftovers:
        if (instance.number_of_bin_types() > 1)
            on.column_generation = false;
        on.milp_assignment = false;
        on.dichotomic_search = false;
        return false;
    case Objective::VariableSizedBinPacking:
        if (instance.number_of_bin_types() > 1) {
            on.tree_search = false;
            return false;
        }
        // With one bin type there is nothing to choose between: the tree search does it.
        if (on.dichotomic_search) {
            on.dichotomic_search = false;
            on.tree_search = true;
            return true;
        }
        return on.tree_search;
    // The remaining objectives keep the caller's switches as they are, even when none is on.
    default:
        return true;
    }
}

}  // namespace

AlgorithmSwitches choose_algorithms(const Instance& instance, const OptimizeParameters& parameters)
{
    AlgorithmSwitches on;
    on.tree_search = parameters.use_tree_search;
    on.sequential_single_knapsack = parameters.use_sequential_single_knapsack;
    on.sequential_value_correction = parameters.use_sequential_value_correction;
    on.dichotomic_search = parameters.use_dichotomic_search;
    on.column_generation = parameters.use_column_generation;
    on.milp_assignment = parameters.use_milp_assignment;

    // With at most one bin, just the tree search and the assignment model can stay on; the tree
    // search steps in when neither was asked for, so something is on.
    if (instance.number_of_bins() <= 1) {
        on.sequential_single_knapsack = false;
        on.sequential_value_correction = false;
        on.dichotomic_search = false;
        on.column_generation = false;
        if (!on.tree_search && !on.milp_assignment)
            on.tree_search = true;
        return on;
    }
    if (adjust_to_objective(instance, on) || on.any())
        return on;

    const InstanceShape shape = shape_of(instance);
    // Copies count as many when their mean exceeds the items per bin times the factor: with 5
    // items per bin and a factor of 2, a mean of 10 is not many and 11 is. Without item types the
    // mean is not a number and the comparison is false.
    const std::int64_t k = shape.items_per_bin * parameters.copies_factor;
    const bool many_copies = shape.copies_per_item_type > static_cast<double>(k);
    const bool many_items_per_bin = shape.items_per_bin > parameters.items_per_bin_threshold;
    if (many_copies && many_items_per_bin) {
        on.sequential_single_knapsack = true;
        return on;
    }
    const bool several_bin_types = instance.number_of_bin_types() > 1;
    switch (instance.objective()) {
    case Objective::Knapsack:
    case Objective::Feasibility:
        on.sequential_value_correction = many_copies;
        on.tree_search = !many_copies;
        on.column_generation = true;
        break;
    case Objective::BinPacking:
    case Objective::BinPackingWithLeftovers: {
        const bool column_generation = instance.objective() == Objective::BinPacking;
        // Many copies together with many items per bin returned above, so the bins hold few items
        // in this case.
        if (many_copies) {
            on.sequential_value_correction = true;
            on.column_generation = column_generation;
        } else if (many_items_per_bin) {
            on.tree_search = true;
            on.sequential_single_knapsack = true;
        } else {
            on.tree_search = true;
            on.sequential_value_correction = true;
            on.column_generation = column_generation;
        }
        break;
    }
    case Objective::VariableSizedBinPacking:
        // For the same reason the other branch covers exactly the instances with few items per
        // bin, whatever their copies.
        if (!many_copies && many_items_per_bin) {
            // One of these two is on in either case: the tree search for a single bin type, the
            // dichotomic search for several.
            on.tree_search = !several_bin_types;
            on.dichotomic_search = several_bin_types;
            on.sequential_single_knapsack = true;
        } else {
            on.sequential_value_correction = true;
            on.column_generation = true;
        }
        break;
    default:
        break;
    }
    return on;
}

}  // namespace packing::onedimensional
