/*
 * Decides which algorithms run on an instance. The switches start as the caller's requests; rules
 * for the number of bins and the objective then drop the requests that do not apply. Defaults,
 * picked from estimates of how many items a bin holds and how often item types repeat, are
 * generally added only when no request is left. Conservative scales are decided last and
 * separately, so they neither count as a request nor hold back a default.
 */
#include "rectangle/optimizer/algorithm_choice.hpp"

#include <cmath>
#include <limits>

namespace packing::rectangle {
namespace {

// Instances this small get the bounds that cost the most without asking.
constexpr ItemCount kSmallInstanceItems = 100;
// The bar relaxation runs by itself on single bins up to this size on both sides.
constexpr Length kBarRelaxationMaxBinSide = 100;

// Truncates toward zero into 32 bits; saturates instead of overflowing and reads NaN as 0.
std::int32_t truncate_to_int32(double value)
{
    // Must come before the clamp: fmin and fmax ignore a NaN operand, so a NaN would come out as
    // the highest value instead of 0.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Both limits are exact as doubles, so the clamped value always fits the cast. For example,
    // 2.9 gives 2, -2.9 gives -2, and 1e12 or infinity gives 2147483647.
    return static_cast<std::int32_t>(std::trunc(std::fmax(lowest, std::fmin(highest, value))));
}

std::int64_t saturating_multiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    // A product that overflows has no zero factor, so differing signs mean it fell below the
    // minimum and equal signs that it passed the maximum.
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

bool is_knapsack_like(Objective objective)
{
    return objective == Objective::Knapsack || objective == Objective::Feasibility;
}

bool has_semi_trailer_truck(const Instance& instance)
{
    for (const BinType& bin_type : instance.bin_types())
        if (bin_type.semi_trailer_truck_data.is_defined)
            return true;
    return false;
}

// Mean bin side over mean item side, along x (width) and y (height).
double width_ratio(const Instance& instance)
{
    // One bin 1200 wide and 4 items totalling 400 in width give 1200 / 100 = 12. With no items the
    // item mean is 0 / 0, a NaN, and the threshold comparison in choose_for_one_bin is then false.
    return (static_cast<double>(instance.total_bin_width()) / static_cast<double>(instance.number_of_bins()))
           / (static_cast<double>(instance.total_item_width()) / static_cast<double>(instance.number_of_items()));
}

double height_ratio(const Instance& instance)
{
    return (static_cast<double>(instance.total_bin_height()) / static_cast<double>(instance.number_of_bins()))
           / (static_cast<double>(instance.total_item_height()) / static_cast<double>(instance.number_of_items()));
}

// At most one bin: the tree searches and the exact methods.
void choose_for_one_bin(const Instance& instance, const OptimizeParameters& parameters, AlgorithmChoice& choice)
{
    AlgorithmSwitches& on = choice.switches;
    const Objective objective = instance.objective();
    // These are dropped even when the caller asked for them, so such a request alone still leads
    // to the defaults below.
    on.sequential_single_knapsack = false;
    on.sequential_value_correction = false;
    on.dichotomic_search = false;
    on.column_generation = false;
    // Other objectives lose both searches. For knapsack and feasibility, an unloading constraint
    // or a semi-trailer truck rules out a requested maximal-spaces search but leaves a requested
    // bar relaxation alone.
    if (!is_knapsack_like(objective)) {
        on.tree_search_maximal_spaces = false;
        on.bar_relaxation = false;
    } else if (instance.unloading_constraint() != UnloadingConstraint::None || has_semi_trailer_truck(instance)) {
        on.tree_search_maximal_spaces = false;
    }
    // One surviving request is enough to suppress the defaults. A bin packing call that asked only
    // for maximal spaces has lost that request by now and goes on to get the tree search.
    if (on.tree_search || on.tree_search_maximal_spaces || on.benders_decomposition
        || on.benders_decomposition_contiguity || on.bar_relaxation)
        return;

    if (!is_knapsack_like(objective) || instance.unloading_constraint() != UnloadingConstraint::None) {
        on.tree_search = true;
        return;
    }
    // The skyline search fills along the axes whose bins are not much longer than the items;
    // when both are, the maximal-spaces search suits better.
    const auto threshold = static_cast<double>(parameters.direction_ratio_threshold);
    // A ratio equal to the threshold still qualifies, and both directions may be added.
    if (threshold >= height_ratio(instance))
        choice.tree_search_directions.push_back(Direction::X);
    if (threshold >= width_ratio(instance))
        choice.tree_search_directions.push_back(Direction::Y);
    if (!choice.tree_search_directions.empty())
        on.tree_search = true;
    else
        on.tree_search_maximal_spaces = true;
    // The bar relaxation joins the search chosen above rather than replacing it. The limit is
    // inclusive and applies to both sides: a 100 by 80 bin gets it, a 101 by 10 bin does not.
    if (instance.number_of_bin_types() == 1) {
        const Rectangle& bin = instance.bin_type(0).rect;
        if (bin.x <= kBarRelaxationMaxBinSide && bin.y <= kBarRelaxationMaxBinSide)
            on.bar_relaxation = true;
    }
}

// Several bins: the meta-algorithms, chosen by the objective and by how many items a bin
// holds compared with how many copies an item type has.
void choose_for_several_bins(const Instance& instance, const OptimizeParameters& parameters, AlgorithmSwitches& on)
{
    const std::int64_t items_per_bin = estimated_items_per_bin(instance);
    // With 10 items per bin and a factor of 2, a mean of 25 copies counts as many, while exactly
    // 20 does not. The product saturates because a wrapped negative value would make nearly every
    // instance count as having many copies.
    const bool many_copies =
        mean_copies_per_item_type(instance)
        > static_cast<double>(saturating_multiply(items_per_bin, parameters.copies_per_bin_factor));
    const bool many_items_per_bin = items_per_bin > parameters.many_items_per_bin_threshold;
    const bool one_bin_type = instance.number_of_bin_types() == 1;

    // Each case first drops what does not suit the objective, then returns if a request is left,
    // and only then sets defaults. Dropping must come first, or an unsuitable request would block
    // the defaults and leave nothing to run.
    switch (instance.objective()) {
    case Objective::Feasibility:
    case Objective::Knapsack: {
        on.tree_search_maximal_spaces = false;
        on.dichotomic_search = false;
        on.benders_decomposition_contiguity = false;
        if (instance.objective() == Objective::Feasibility) {
            on.benders_decomposition = false;
            on.bar_relaxation = false;
        }
        if (on.tree_search || on.sequential_single_knapsack || on.sequential_value_correction
            || on.column_generation || on.benders_decomposition || on.bar_relaxation)
            return;
        // Items per bin matter here only when copies are many; otherwise the tree search and
        // column generation run together whatever the bin holds.
        if (many_copies) {
            if (many_items_per_bin) {
                on.sequential_single_knapsack = true;
            } else {
                on.sequential_value_correction = true;
                on.column_generation = true;
            }
        } else {
            on.tree_search = true;
            on.column_generation = true;
        }
        return;
    }
    case Objective::BinPacking: {
        on.tree_search_maximal_spaces = false;
        on.dichotomic_search = false;
        on.benders_decomposition_contiguity = false;
        if (!one_bin_type)
            on.bar_relaxation = false;
        if (on.tree_search || on.sequential_single_knapsack || on.sequential_value_correction
            || on.column_generation || on.benders_decomposition || on.bar_relaxation)
            return;
        // The two tests are independent, so defaults can add up: few copies and few items per bin
        // turn on the tree search, sequential value correction and column generation.
        if (!many_copies)
            on.tree_search = true;
        if (many_items_per_bin) {
            on.sequential_single_knapsack = true;
        } else {
            on.sequential_value_correction = true;
            on.column_generation = true;
        }
        return;
    }
    case Objective::BinPackingWithLeftovers: {
        on.tree_search_maximal_spaces = false;
        on.dichotomic_search = false;
        on.benders_decomposition_contiguity = false;
        on.benders_decomposition = false;
        on.bar_relaxation = false;
        // Column generation is never a default for this objective; it runs only on request and
        // with a single bin type.
        if (!one_bin_type)
            on.column_generation = false;
        if (on.tree_search || on.sequential_single_knapsack || on.sequential_value_correction
            || on.column_generation)
            return;
        if (!many_copies)
            on.tree_search = true;
        if (many_items_per_bin)
            on.sequential_single_knapsack = true;
        else
            on.sequential_value_correction = true;
        return;
    }
    case Objective::VariableSizedBinPacking: {
        on.tree_search_maximal_spaces = false;
        on.benders_decomposition_contiguity = false;
        if (one_bin_type) {
            // With one bin type the dichotomic search has nothing to choose between.
            if (on.dichotomic_search) {
                // The tree search takes the place of the request. Other requests stay on, since
                // the return skips only the defaults.
                on.dichotomic_search = false;
                on.tree_search = true;
                return;
            }
        } else {
            // With several bin types a tree search request is dropped, and the defaults below use
            // the dichotomic search where one bin type would get the tree search.
            on.tree_search = false;
        }
        if (on.tree_search || on.sequential_single_knapsack || on.sequential_value_correction
            || on.dichotomic_search || on.column_generation || on.benders_decomposition || on.bar_relaxation)
            return;
        if (many_copies) {
            if (many_items_per_bin) {
                on.sequential_single_knapsack = true;
            } else {
                on.sequential_value_correction = true;
                on.column_generation = true;
            }
        } else if (many_items_per_bin) {
            on.sequential_single_knapsack = true;
            if (one_bin_type)
                on.tree_search = true;
            else
                on.dichotomic_search = true;
        } else {
            on.sequential_value_correction = true;
            on.column_generation = true;
        }
        return;
    }
    // For the remaining objectives the requests stand as given and no default is added.
    default:
        return;
    }
}

}  // namespace

// Divides the largest bin's area by the mean item area, ignoring shapes. A 100 by 50 bin with
// three 20 by 10 items and one 40 by 35 item gives 5000 / (2000 / 4) = 10.
std::int32_t estimated_items_per_bin(const Instance& instance)
{
    if (instance.number_of_items() == 0)
        return 0;
    double largest_bin_area = 0;
    for (const BinType& bin_type : instance.bin_types())
        largest_bin_area =
            std::fmax(largest_bin_area, static_cast<double>(bin_type.rect.x) * static_cast<double>(bin_type.rect.y));
    double item_area = 0;
    for (const ItemType& item_type : instance.item_types())
        item_area += static_cast<double>(item_type.copies) * static_cast<double>(item_type.rect.x)
                     * static_cast<double>(item_type.rect.y);
    // If all items have zero area, the division gives infinity, which the truncation turns into
    // the largest 32-bit value.
    return truncate_to_int32(largest_bin_area / (item_area / static_cast<double>(instance.number_of_items())));
}

// Types with 1, 2 and 9 copies give 4. A type with zero copies still counts in the divisor and
// lowers the mean.
double mean_copies_per_item_type(const Instance& instance)
{
    if (instance.number_of_item_types() == 0)
        return 0;
    std::int64_t copies = 0;
    for (const ItemType& item_type : instance.item_types())
        copies += item_type.copies;
    return static_cast<double>(copies) / static_cast<double>(instance.number_of_item_types());
}

AlgorithmChoice choose_algorithms(const Instance& instance, const OptimizeParameters& parameters)
{
    AlgorithmChoice choice;
    AlgorithmSwitches& on = choice.switches;
    on.tree_search = parameters.use_tree_search;
    on.tree_search_maximal_spaces = parameters.use_tree_search_maximal_spaces;
    on.benders_decomposition = parameters.use_benders_decomposition;
    on.benders_decomposition_contiguity = parameters.use_benders_decomposition_contiguity;
    on.sequential_single_knapsack = parameters.use_sequential_single_knapsack;
    on.sequential_value_correction = parameters.use_sequential_value_correction;
    on.dichotomic_search = parameters.use_dichotomic_search;
    on.column_generation = parameters.use_column_generation;
    on.bar_relaxation = parameters.use_bar_relaxation;

    // Bins are counted here, not bin types, and an instance without bins takes the one-bin path.
    if (instance.number_of_bins() <= 1)
        choose_for_one_bin(instance, parameters, choice);
    else
        choose_for_several_bins(instance, parameters, on);

    const Objective objective = instance.objective();
    // The parameter lifts only the size limit, which includes 100 items itself; the objective, the
    // single bin type and the fixed orientation remain required.
    on.conservative_scales = (objective == Objective::BinPacking || objective == Objective::Feasibility)
                             && instance.number_of_bin_types() == 1 && instance.all_item_types_oriented()
                             && (parameters.conservative_scales_on_large_instances
                                 || instance.number_of_items() <= kSmallInstanceItems);
    return choice;
}

}  // namespace packing::rectangle
