/*
 * Bounds packing problems with a single bin type by transforming item sides and bin sides with
 * dual feasible functions and comparing the transformed areas. A parameter table lists the
 * thresholds of each direction together with the small-item counts that one function family needs;
 * a second table then stores the transformed item sides, so that trying a pair of thresholds costs
 * products only. Bin counts take the largest bound found, profits the smallest. When items may
 * turn, a further bin bound comes from running the same procedure on a doubled instance with
 * square bins. The search for a violated cut uses the same parameter table, but weighs the content
 * of one bin instead of the whole instance.
 */
#include "rectangle/dual_feasible_functions/dual_feasible_functions.hpp"

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/trivial_bounds.hpp"
#include "rectangle/packing/dual_feasible_functions.hpp"
#include "rectangle/opttools/timer.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace packing::rectangle {
namespace {

// The switches below treat 0, 1 and everything else as the three families, and the row offsets and
// the nine totals rely on this number.
constexpr int kFamilies = 3;

// The lengths an item type may take along a direction: its own, and when it may turn the
// other side too.
std::vector<Length> allowed_lengths(const ItemType& item_type, bool along_x)
{
    const Length own = along_x ? item_type.rect.x : item_type.rect.y;
    const Length other = along_x ? item_type.rect.y : item_type.rect.x;
    if (item_type.oriented)
        return {own};
    // A square yields the same length twice; fill_direction removes the duplicates.
    return {own, other};
}

// The length of an item type that counts as small for threshold k: its own length in the
// direction when oriented; when it may turn, the shorter side if in range, else the longer.
Length small_length(const ItemType& item_type, bool along_x, Length capacity, Length k)
{
    const auto in_range = [capacity, k](Length length) { return length >= k && length <= capacity / 2; };
    const Length own = along_x ? item_type.rect.x : item_type.rect.y;
    // -1 means that the item type has no small length for this threshold, and fill_direction then
    // leaves it out of the counts.
    if (item_type.oriented)
        return in_range(own) ? own : -1;
    const Length shorter = std::min(item_type.rect.x, item_type.rect.y);
    const Length longer = std::max(item_type.rect.x, item_type.rect.y);
    // With capacity 10 and k = 4, a 3 × 5 item that may turn counts with 5: its shorter side is
    // below k, while the longer one is still at most half the capacity.
    if (in_range(shorter))
        return shorter;
    return in_range(longer) ? longer : -1;
}

// Fills three parallel vectors for one direction: entry i of the capacity values and of the
// large-item maps belongs to the i-th threshold after sorting. The vectors have to be empty on
// entry, as they are in compute_parameter_table, or the indices would no longer match.
void fill_direction(const Instance& instance, bool along_x, Length capacity, std::vector<Length>& parameters,
                    std::vector<std::int32_t>& capacity_values, std::vector<std::map<Length, std::int32_t>>& large)
{
    std::vector<Length> large_lengths;
    for (const ItemType& item_type : instance.item_types()) {
        for (const Length length : allowed_lengths(item_type, along_x)) {
            // Lengths of the full capacity or more are recorded too, before they are skipped as
            // thresholds, because family_value looks up every length above half the capacity.
            if (length > capacity / 2)
                large_lengths.push_back(length);
            if (length >= capacity)
                continue;
            // A threshold lies between 1 and half the capacity, so a long side contributes the
            // room it leaves. With capacity 10, lengths 3 and 7 both give 3, and length 5 gives 5.
            const Length k = length <= capacity / 2 ? length : capacity - length;
            if (k > 0)
                parameters.push_back(k);
        }
    }
    // Half the capacity is added whatever the items are, so a direction of length 2 or more has at
    // least one threshold even if the items all span it. A direction of length 1 has none, and the
    // loops over thresholds then do nothing.
    if (capacity / 2 > 0)
        parameters.push_back(capacity / 2);
    std::sort(parameters.begin(), parameters.end());
    parameters.erase(std::unique(parameters.begin(), parameters.end()), parameters.end());
    std::sort(large_lengths.begin(), large_lengths.end());
    large_lengths.erase(std::unique(large_lengths.begin(), large_lengths.end()), large_lengths.end());

    for (const Length k : parameters) {
        std::vector<std::pair<Length, ItemCount>> small;
        for (const ItemType& item_type : instance.item_types()) {
            const Length length = small_length(item_type, along_x, capacity, k);
            if (length != -1)
                small.emplace_back(length, item_type.copies);
        }
        const SmallItemCounts counts(std::move(small));
        // The counts are taken once for the whole capacity and once for the room beside each large
        // length. With capacity 10 and a large length 7, these are count(10) and count(3); family
        // 1 works with their difference.
        capacity_values.push_back(counts.count(capacity));
        std::map<Length, std::int32_t>& values = large.emplace_back();
        for (const Length length : large_lengths)
            values[length] = counts.count(capacity - length);
    }
}

// One direction's family value of a length.
std::int64_t family_value(int family, Length capacity, Length k, Length length, std::int32_t capacity_value,
                          const std::map<Length, std::int32_t>& large)
{
    switch (family) {
    case 0:
        return dual_feasible_function_0(capacity, k, length);
    case 1: {
        std::int32_t displaced = 0;
        // Lengths up to half the capacity have no entry in the map and displace nothing. For
        // longer ones the displaced number is the count for the full capacity minus the count for
        // the room left beside the item.
        if (length > capacity / 2) {
            const auto entry = large.find(length);
            // A miss means that the length was not an allowed one when the table was built, for
            // instance the other side of an oriented item. It throws instead of passing a wrong
            // value into a bound.
            if (entry == large.end())
                throw std::out_of_range("invalid map<K, T> key");
            displaced = capacity_value - entry->second;
        }
        return f_ccm_1(capacity, k, length, displaced);
    }
    default:
        return dual_feasible_function_2(capacity, k, length);
    }
}

// Has to pick the same family and threshold as family_value: a bound compares item values with
// this capacity, and mixing families would make the comparison meaningless.
std::int64_t family_capacity(int family, Length capacity, Length k, std::int32_t capacity_value)
{
    switch (family) {
    case 0:
        return capacity;
    case 1:
        return capacity_value;
    default:
        return dual_feasible_function_2_capacity(capacity, k);
    }
}

// The transformed capacity of a combination.
std::int64_t combined_capacity(int x_family, int y_family, std::size_t kx, std::size_t ky, Length width,
                               Length height, const DualFeasibleFunctionParameterTable& table)
{
    // With family 0 in both directions this is the plain bin area. The product can be 0, for
    // example when family 1 has a small-item count of 0, so callers skip combinations whose
    // capacity is not positive.
    return family_capacity(x_family, width, table.x_parameters[kx], table.x_capacity_values[kx])
           * family_capacity(y_family, height, table.y_parameters[ky], table.y_capacity_values[ky]);
}

// Every family value of every item side, per threshold, so that the nine combinations of each
// pair of thresholds cost a product per item type. Entries: per threshold, per family, per
// item type, the value of its x side, then of its y side.
class FamilyValueTable {
public:
    FamilyValueTable(const Instance& instance, const DualFeasibleFunctionParameterTable& table, Length width,
                     Length height)
        : number_of_item_types_(at(instance.number_of_item_types()))
    {
        // Rows are appended threshold by threshold, and within fill family by family and item type
        // by item type. The offset in row() depends on exactly this order.
        for (std::size_t kx = 0; kx < table.x_parameters.size(); ++kx)
            fill(instance, true, across_, width, table.x_parameters[kx], table.x_capacity_values[kx],
                 table.x_large_item_values[kx]);
        for (std::size_t ky = 0; ky < table.y_parameters.size(); ++ky)
            fill(instance, false, along_, height, table.y_parameters[ky], table.y_capacity_values[ky],
                 table.y_large_item_values[ky]);
    }

    // The values of one threshold and family, per item type its x side then its y side.
    const std::int64_t* across(std::size_t kx, int family) const { return row(across_, kx, family); }
    const std::int64_t* along(std::size_t ky, int family) const { return row(along_, ky, family); }

private:
    const std::int64_t* row(const std::vector<std::int64_t>& values, std::size_t k, int family) const
    {
        // A row holds two values per item type. With 4 item types, threshold index 2 and family 1,
        // it starts at (2 × 3 + 1) × 4 × 2 = 56.
        return values.data() + (k * kFamilies + at(family)) * number_of_item_types_ * 2;
    }

    // A side the item cannot take along the direction (it may not turn) is never read: 0.
    static void fill(const Instance& instance, bool along_x, std::vector<std::int64_t>& values, Length capacity,
                     Length k, std::int32_t capacity_value, const std::map<Length, std::int32_t>& large)
    {
        for (int family = 0; family < kFamilies; ++family) {
            for (const ItemType& item_type : instance.item_types()) {
                const bool takes_x = along_x || !item_type.oriented;
                const bool takes_y = !along_x || !item_type.oriented;
                // The side an oriented item cannot take must not be evaluated: fill_direction did
                // not record it as a large length, so family 1 could throw. The 0 keeps the pairs
                // aligned.
                values.push_back(takes_x ? family_value(family, capacity, k, item_type.rect.x, capacity_value, large) : 0);
                values.push_back(takes_y ? family_value(family, capacity, k, item_type.rect.y, capacity_value, large) : 0);
            }
        }
    }

    std::size_t number_of_item_types_;
    // Both vectors hold both sides of the items: across_ as transformed along the bin's x
    // direction, along_ as transformed along its y direction.
    std::vector<std::int64_t> across_;
    std::vector<std::int64_t> along_;
};

// As `item_value` from the rows of a threshold pair: the straight product, and the turned one
// where the item may turn.
inline std::int64_t combined_value(const std::int64_t* across, const std::int64_t* along, std::size_t i, bool oriented)
{
    // Index 2i is the item's x side and 2i + 1 its y side, so the straight product takes x across
    // and y along, and the turned product the reverse.
    const std::int64_t straight = across[2 * i] * along[2 * i + 1];
    // An item that may turn counts with the smaller product, since the packing may choose either
    // orientation. With 12 straight and 8 turned it adds 8 per copy, which holds both ways.
    return oriented ? straight : std::min(straight, across[2 * i + 1] * along[2 * i]);
}

// The bin bound of the nine family combinations of one threshold pair, in one pass over the
// item types.
std::int64_t nine_combinations_bin_bound(const FamilyValueTable& family_values,
                                         const DualFeasibleFunctionParameterTable& table, std::size_t kx,
                                         std::size_t ky, Length width, Length height,
                                         const std::vector<std::int64_t>& copies,
                                         const std::vector<std::uint8_t>& oriented)
{
    std::array<const std::int64_t*, kFamilies> across{};
    std::array<const std::int64_t*, kFamilies> along{};
    for (int family = 0; family < kFamilies; ++family) {
        across[at(family)] = family_values.across(kx, family);
        along[at(family)] = family_values.along(ky, family);
    }
    std::array<std::int64_t, kFamilies * kFamilies> totals{};
    // The totals are indexed by x family × 3 + y family, so families 2 and 1 add to entry 7. The
    // loop below reads them back with the same formula.
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t x_family = 0; x_family < across.size(); ++x_family)
            for (std::size_t y_family = 0; y_family < along.size(); ++y_family)
                totals[x_family * along.size() + y_family] +=
                    copies[i] * combined_value(across[x_family], along[y_family], i, oriented[i] != 0);
    std::int64_t bound = 0;
    for (int x_family = 0; x_family < kFamilies; ++x_family) {
        for (int y_family = 0; y_family < kFamilies; ++y_family) {
            const std::int64_t capacity = combined_capacity(x_family, y_family, kx, ky, width, height, table);
            if (capacity > 0) {
                const std::int64_t total = totals[at(x_family * kFamilies + y_family)];
                // Rounds up in integers: a total of 144 against a capacity of 100 gives (144 + 99)
                // / 100 = 2 bins. The check above keeps a zero capacity out of the division.
                bound = std::max(bound, (total + capacity - 1) / capacity);
            }
        }
    }
    return bound;
}

// The doubled instance of the rotation bound: every item type in both orientations, in square
// bins, with `fillers` rotatable items that fill the band a square bin has beyond the real one.
Instance rotated_instance(const Instance& instance, Length width, Length height, ItemCount fillers)
{
    const Length side = std::max(width, height);
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.copy_settings(instance);
    // One bin for each item of the doubled instance, fillers included, so the number of bins does
    // not limit the packing.
    builder.set_bin_type_copies(builder.add_bin_type(side, side), fillers + 2 * instance.number_of_items());
    // Bins of 10 × 6 become 10 × 10, and each filler is 10 × 4, the band that the square adds.
    // Square bins have no such band and get no fillers.
    if (width != height && fillers > 0) {
        const ItemTypeId filler = height < width ? builder.add_item_type(width, width - height, false)
                                                 : builder.add_item_type(height - width, height, false);
        builder.set_item_type_copies(filler, fillers);
    }
    for (const ItemType& item_type : instance.item_types()) {
        // Both orientations of a square are the same, so it becomes one type with twice the copies
        // instead of two identical types.
        if (item_type.rect.x == item_type.rect.y) {
            const ItemTypeId square = builder.add_item_type(item_type.rect.x, item_type.rect.y, true);
            builder.set_item_type_profit(square, item_type.profit);
            builder.set_item_type_copies(square, 2 * item_type.copies);
            continue;
        }
        for (const auto& [x, y] : {std::pair{item_type.rect.x, item_type.rect.y}, std::pair{item_type.rect.y, item_type.rect.x}}) {
            const ItemTypeId turned = builder.add_item_type(x, y, true);
            builder.set_item_type_profit(turned, item_type.profit);
            builder.set_item_type_copies(turned, item_type.copies);
        }
    }
    return builder.build();
}

// Half the bins the doubled instance needs (rounded up), repeated with as many fillers as that
// bound while it grows; 0 when every item keeps its orientation.
std::int64_t rotation_bound(const Instance& instance, Length width, Length height, const opttools::Timer& timer)
{
    // The early return also covers an empty instance, which the rounding below would otherwise
    // give a bound of 1.
    if (instance.all_item_types_oriented() || instance.number_of_items() == 0)
        return 0;
    std::int64_t best = 0;
    std::int64_t fillers = 0;
    for (;;) {
        DualFeasibleFunctionsParameters parameters;
        parameters.verbosity_level = 0;
        // The caller's stops hold for the nested bounds too.
        parameters.timer = timer;
        // The recursion ends by itself. The doubled instance has square bins and its only turning
        // items are the fillers; doubling it again adds no fillers and leaves oriented items
        // alone, for which this function returns 0 at once.
        const std::int64_t bound =
            dual_feasible_functions(rotated_instance(instance, width, height, static_cast<ItemCount>(fillers)), parameters)
                .bin_packing_bound;
        // Rounds half the bound up: 7 gives 4 and 8 gives 4. A bound of 0, as after an early stop,
        // gives 1, which still holds because there is at least one item.
        const std::int64_t half = (bound - 1) / 2 + 1;
        // Another round is worth its cost only while the bound rises; otherwise the number of
        // fillers, and with it the instance, would not grow.
        if (half <= best)
            return best;
        best = half;
        // Without a filler band the next round would build the same instance again.
        if (width == height)
            return best;
        fillers = half;
    }
}

}  // namespace

// Builds the thresholds from the item types of the whole instance, not from the content of one
// bin. One index addresses the threshold, its capacity value and its large-item map, so the
// vectors of a direction must not be reordered separately.
DualFeasibleFunctionParameterTable compute_parameter_table(const Instance& instance, BinTypeId bin_type_id)
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    DualFeasibleFunctionParameterTable table;
    fill_direction(instance, true, bin_type.rect.x, table.x_parameters, table.x_capacity_values,
                   table.x_large_item_values);
    fill_direction(instance, false, bin_type.rect.y, table.y_parameters, table.y_capacity_values,
                   table.y_large_item_values);
    return table;
}

// Computes from the parameter table what combined_value reads from precomputed rows, including the
// smaller of the two products for an item that may turn. The cut search uses it, as it builds no
// value table. The item type must come from the instance the table was built for, or the lookup of
// a large length can throw.
std::int64_t item_value(const ItemType& item_type, int x_family, int y_family, std::size_t kx_index,
                        std::size_t ky_index, Length width, Length height, const DualFeasibleFunctionParameterTable& table)
{
    const auto across = [&](Length length) {
        return family_value(x_family, width, table.x_parameters[kx_index], length, table.x_capacity_values[kx_index],
                            table.x_large_item_values[kx_index]);
    };
    const auto along = [&](Length length) {
        return family_value(y_family, height, table.y_parameters[ky_index], length, table.y_capacity_values[ky_index],
                            table.y_large_item_values[ky_index]);
    };
    const std::int64_t value = across(item_type.rect.x) * along(item_type.rect.y);
    if (item_type.oriented)
        return value;
    return std::min(value, across(item_type.rect.y) * along(item_type.rect.x));
}

// Solves the knapsack with divisible items: the transformed value of an item is its size, and
// `capacity` is the room of all bins together. Taking item types by falling profit per size and
// cutting the last one gives a profit that no whole-item choice under this capacity can exceed.
double fractional_knapsack_bound(const Instance& instance, const std::vector<std::int64_t>& values, double capacity)
{
    double profit = 0;
    std::vector<ItemTypeId> sized;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance.item_type(item_type_id);
        // An item that loses profit never raises the optimum, so an upper bound leaves it out.
        if (item_type.profit <= 0 || !instance.item_type_fits_some_bin(item_type_id))
            continue;
        // Items without a transformed size use no room, so they count with their full profit. This
        // also keeps zero out of the later division.
        if (values[at(item_type_id)] <= 0)
            profit += item_type.copies * item_type.profit;
        else
            sized.push_back(item_type_id);
    }
    const auto value_of = [&values](ItemTypeId id) { return static_cast<double>(values[at(id)]); };
    std::sort(sized.begin(), sized.end(), [&](ItemTypeId a, ItemTypeId b) {
        // Compares profit per size by cross-multiplication, which is valid because the sizes here
        // are positive. Profit 5 at size 2 comes before profit 6 at size 3, since 5 × 3 > 6 × 2.
        return instance.item_type(a).profit * value_of(b) > instance.item_type(b).profit * value_of(a);
    });
    for (const ItemTypeId item_type_id : sized) {
        if (capacity <= 0)
            break;
        const ItemType& item_type = instance.item_type(item_type_id);
        const double value = value_of(item_type_id);
        if (capacity >= item_type.copies * value) {
            profit += item_type.copies * item_type.profit;
            capacity -= item_type.copies * value;
        } else {
            // With room 5 left, size 2 and profit 4, three copies would need 6, so 2.5 copies are
            // taken and add 10. The room is then used up and the loop ends.
            profit += capacity / value * item_type.profit;
            capacity = 0;
        }
    }
    return profit;
}

// Checks the instance first, then takes the rotation bound, builds both tables and runs through
// the threshold pairs. The result reaches the output through the formatter once, after the loops.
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

    const BinType& bin_type = instance.bin_type(0);
    const Length width = bin_type.rect.x;
    const Length height = bin_type.rect.y;
    // The rotation bound counts bins and says nothing about profit, so a knapsack run skips it.
    const std::int64_t rotation = objective == Objective::Knapsack ? 0 : rotation_bound(instance, width, height, parameters.timer);

    const DualFeasibleFunctionParameterTable table = compute_parameter_table(instance, 0);
    const FamilyValueTable family_values(instance, table, width, height);
    std::vector<std::int64_t> copies;
    std::vector<std::uint8_t> oriented;
    for (const ItemType& item_type : instance.item_types()) {
        copies.push_back(item_type.copies);
        oriented.push_back(item_type.oriented ? 1 : 0);
    }
    // Both start at values that claim nothing, so a run stopped before its first threshold adds no
    // false bound: bins fall back on the rotation bound, and the profit stays unbounded.
    std::int64_t bin_bound = 0;
    double profit_bound = std::numeric_limits<double>::infinity();
    std::vector<std::int64_t> values(at(instance.number_of_item_types()));
    for (std::size_t kx = 0; kx < table.x_parameters.size(); ++kx) {
        // Every combination evaluated gives a valid bound: a run out of time keeps what it has.
        if (parameters.timer.needs_to_end())
            break;
        for (std::size_t ky = 0; ky < table.y_parameters.size(); ++ky) {
            if (objective != Objective::Knapsack) {
                bin_bound = std::max(bin_bound, nine_combinations_bin_bound(family_values, table, kx, ky, width, height,
                                                                            copies, oriented));
                // Bin counting is done with this pair; what follows applies to the knapsack
                // objective only.
                continue;
            }
            for (int x_family = 0; x_family < kFamilies; ++x_family) {
                for (int y_family = 0; y_family < kFamilies; ++y_family) {
                    const std::int64_t capacity = combined_capacity(x_family, y_family, kx, ky, width, height, table);
                    if (capacity <= 0)
                        continue;
                    const std::int64_t* a = family_values.across(kx, x_family);
                    const std::int64_t* b = family_values.along(ky, y_family);
                    for (std::size_t i = 0; i < values.size(); ++i)
                        values[i] = combined_value(a, b, i, oriented[i] != 0);
                    // Each combination gives an upper bound on the profit, so the smallest one is
                    // kept. The room is the transformed capacity times the number of bins.
                    profit_bound = std::min(profit_bound,
                                            fractional_knapsack_bound(instance, values,
                                                                      static_cast<double>(bin_type.copies)
                                                                          * static_cast<double>(capacity)));
                }
            }
        }
    }

    // Both numbers are lower bounds on the bins, so the larger one holds. For feasibility it
    // proves something only if it exceeds the bins available: 4 needed against 3 is infeasible, 4
    // against 4 leaves the question open.
    const std::int64_t bins = std::max(bin_bound, rotation);
    if (objective == Objective::BinPacking)
        formatter.update_bin_packing_bound(bins);
    else if (objective == Objective::Knapsack)
        formatter.update_knapsack_bound(profit_bound + resource_penalty_term(instance));
    else if (instance.number_of_bins() < bins)
        formatter.update_infeasible();
    formatter.end();
    return output;
}

// Looks for a combination under which the given content of one bin weighs more than the
// transformed bin. The result is a linear inequality: coefficients times copies must not exceed
// the cut's capacity. If no combination is violated, `found` is not set here.
DualFeasibleFunctionCut find_most_violated_dual_feasible_function_cut(
    const Instance& instance, BinTypeId bin_type_id, const std::vector<std::pair<ItemTypeId, ItemCount>>& content)
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const Length width = bin_type.rect.x;
    const Length height = bin_type.rect.y;
    const DualFeasibleFunctionParameterTable table = compute_parameter_table(instance, bin_type_id);
    DualFeasibleFunctionCut cut;
    for (std::size_t kx = 0; kx < table.x_parameters.size(); ++kx) {
        for (std::size_t ky = 0; ky < table.y_parameters.size(); ++ky) {
            for (int x_family = 0; x_family < kFamilies; ++x_family) {
                for (int y_family = 0; y_family < kFamilies; ++y_family) {
                    const std::int64_t capacity = combined_capacity(x_family, y_family, kx, ky, width, height, table);
                    if (capacity <= 0)
                        continue;
                    std::int64_t load = 0;
                    for (const auto& [item_type_id, copies] : content)
                        load += copies * item_value(instance.item_type(item_type_id), x_family, y_family, kx, ky,
                                                    width, height, table);
                    // The violation is the absolute excess, not a ratio: a load of 120 against 100
                    // scores 20 and beats 13 against 10.
                    const double violation = static_cast<double>(load - capacity);
                    // The strict comparison keeps the first of equally violated cuts and avoids
                    // rebuilding the coefficients for a tie.
                    if (violation <= cut.violation)
                        continue;
                    cut.found = true;
                    cut.violation = violation;
                    cut.capacity = static_cast<double>(capacity);
                    cut.coefficients.clear();
                    // Coefficients cover the item types of the whole instance in their order, not
                    // just those in the content, so the cut can be applied to other contents too.
                    for (const ItemType& item_type : instance.item_types())
                        cut.coefficients.push_back(static_cast<double>(
                            item_value(item_type, x_family, y_family, kx, ky, width, height, table)));
                }
            }
        }
    }
    return cut;
}

}  // namespace packing::rectangle
