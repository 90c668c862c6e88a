/*
 * Bounds an instance with one bin type by replacing the item lengths and the bin length with
 * transformed values. The driver draws thresholds from the item lengths, asks for three
 * transformed families per threshold, and turns each family into one bound: a rounded-up sum over
 * the capacity for bins, or a fractional knapsack for profit. Each such bound holds by itself, so
 * the strongest is kept across all families and reported once at the end. Only the driver checks
 * the number of bin types; the helpers read bin type 0 without a test.
 */
#include "rectangle/onedimensional/dual_feasible_functions.hpp"

#include "rectangle/onedimensional/algorithm_formatter.hpp"
#include "rectangle/packing/dual_feasible_functions.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace packing::onedimensional {
namespace {

Length bin_length(const Instance& instance) { return instance.bin_type(0).length; }

std::vector<Length> sorted_unique(std::vector<Length> values)
{
    // std::unique drops only neighbouring duplicates, so the values have to be sorted first.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The best profit of the item types that fit some bin, each transformed copy taking its value
// of a capacity, fractions allowed; values of 0 or less cost nothing. Item types that lose
// profit never raise the optimum, so the bound leaves them out.
double fractional_knapsack_bound(const Instance& instance, const std::vector<std::int64_t>& values, double capacity)
{
    double profit = 0;
    std::vector<ItemTypeId> sized;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item = instance.item_type(item_type_id);
        if (item.profit <= 0 || !instance.item_type_fits_some_bin_type(item_type_id))
            continue;
        if (values[static_cast<std::size_t>(item_type_id)] <= 0)
            profit += item.copies * item.profit;
        else
            sized.push_back(item_type_id);
    }
    const auto value_of = [&values](ItemTypeId id) { return static_cast<double>(values[static_cast<std::size_t>(id)]); };
    // Most profit per unit of value first, compared by cross products to avoid a division. Profit
    // 5 at value 2 goes before profit 6 at value 3, as 5 * 3 > 6 * 2. This order holds only
    // because values of 0 or less were taken out above.
    std::sort(sized.begin(), sized.end(), [&](ItemTypeId a, ItemTypeId b) {
        return instance.item_type(a).profit * value_of(b) > instance.item_type(b).profit * value_of(a);
    });
    for (const ItemTypeId item_type_id : sized) {
        if (capacity <= 0)
            break;
        const ItemType& item = instance.item_type(item_type_id);
        const double size = value_of(item_type_id);
        if (capacity >= item.copies * size) {
            profit += item.copies * item.profit;
            capacity -= item.copies * size;
        } else {
            // The share is counted in copies and may exceed one: capacity 7 with size 2 and profit
            // 3 adds 3.5 * 3 = 10.5.
            profit += capacity / size * item.profit;
            capacity = 0;
        }
    }
    return profit;
}

}  // namespace

// Every threshold returned lies between 1 and half the bin length, rounded down. In a bin of
// length 10, a nested length of 7 gives 3, one of 4 gives 4, and one of 10 gives none.
std::vector<Length> dual_feasible_function_thresholds(const Instance& instance)
{
    const Length length = bin_length(instance);
    std::vector<Length> thresholds;
    for (const ItemType& item : instance.item_types()) {
        const Length nested = item.nested_length();
        if (nested > length || nested == length)
            continue;
        // A threshold of 0 or less would divide by zero; such items weigh nothing anyway.
        const Length threshold = nested > length / 2 ? length - nested : nested;
        if (threshold > 0)
            thresholds.push_back(threshold);
    }
    // Half the bin is added whatever the items are, so an instance whose items all fill the bin
    // still gets a threshold. A bin of length 1 adds none, as 1 / 2 is 0.
    if (length / 2 > 0)
        thresholds.push_back(length / 2);
    return sorted_unique(std::move(thresholds));
}

std::vector<TransformedLengths> dual_feasible_function_values(const Instance& instance, Length k)
{
    const Length length = bin_length(instance);
    // Items from k up to half the bin, both ends included; only family 1 uses them.
    std::vector<std::pair<Length, ItemCount>> small;
    for (const ItemType& item : instance.item_types()) {
        const Length nested = item.nested_length();
        if (nested >= k && nested <= length / 2)
            small.emplace_back(nested, item.copies);
    }
    const SmallItemCounts counts(std::move(small));
    const std::int32_t small_count = counts.count(length);

    std::vector<TransformedLengths> families(3);
    families[0].capacity = length;
    families[1].capacity = small_count;
    families[2].capacity = dual_feasible_function_2_capacity(length, k);
    for (const ItemType& item : instance.item_types()) {
        const Length nested = item.nested_length();
        // What a long item costs in small ones: the count for the whole bin less the count for the
        // length left beside it. In a bin of length 10, an item of 7 compares the counts for 10
        // and 3.
        const std::int32_t displaced = nested > length / 2 ? small_count - counts.count(length - nested) : 0;
        // One value is pushed per item type in id order, since callers index `item_values` by item
        // type id.
        families[0].item_values.push_back(dual_feasible_function_0(length, k, nested));
        families[1].item_values.push_back(f_ccm_1(length, k, nested, displaced));
        families[2].item_values.push_back(dual_feasible_function_2(length, k, nested));
    }
    return families;
}

DualFeasibleFunctionsOutput dual_feasible_functions(const Instance& instance,
                                                    const DualFeasibleFunctionsParameters& parameters)
{
    const Objective objective = instance.objective();
    if ((objective != Objective::BinPacking && objective != Objective::Knapsack && objective != Objective::Feasibility)
        || instance.number_of_bin_types() != 1)
        throw_invalid_argument(__PRETTY_FUNCTION__, "");

    DualFeasibleFunctionsOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    // Both start at the weakest bound, so if no family is usable the result claims nothing about
    // the packing.
    std::int64_t bin_bound = 0;
    double profit_bound = std::numeric_limits<double>::infinity();
    const double bins = static_cast<double>(instance.bin_type(0).copies);
    for (const Length k : dual_feasible_function_thresholds(instance)) {
        for (const TransformedLengths& family : dual_feasible_function_values(instance, k)) {
            // The capacity is a divisor below, and a family without a positive one yields no
            // bound.
            if (family.capacity <= 0)
                continue;
            if (objective == Objective::Knapsack) {
                // All copies of the bin are pooled into one capacity, which can only raise the
                // profit, so the result stays an upper bound; the smallest one is the tightest.
                profit_bound = std::min(profit_bound, fractional_knapsack_bound(instance, family.item_values,
                                                                                bins * static_cast<double>(family.capacity)));
                continue;
            }
            double total = 0;
            for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
                total += static_cast<double>(family.item_values[static_cast<std::size_t>(item_type_id)])
                         * instance.item_type(item_type_id).copies;
            // Bins come whole, so the quotient is rounded up: a total of 25 over a capacity of 10
            // needs 3 bins.
            bin_bound = std::max(bin_bound,
                                 static_cast<std::int64_t>(std::ceil(total / static_cast<double>(family.capacity))));
        }
    }

    // Feasibility is only ever refuted here: having at least `bin_bound` bins proves nothing and
    // reports nothing. The knapsack bound gets the resource gain on top, because the transformed
    // values know item profits alone.
    if (objective == Objective::BinPacking)
        formatter.update_bin_packing_bound(bin_bound);
    else if (objective == Objective::Feasibility && instance.number_of_bins() < bin_bound)
        formatter.update_infeasible();
    else if (objective == Objective::Knapsack)
        formatter.update_knapsack_bound(profit_bound + instance.resource_penalty_gain());
    formatter.end();
    return output;
}

}  // namespace packing::onedimensional
