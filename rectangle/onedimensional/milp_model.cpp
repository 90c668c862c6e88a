// The one-dimensional assignment model: its variables and rows, start values from a known
// packing, and the packing its values describe.

#include "rectangle/onedimensional/milp_assignment.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

namespace packing::onedimensional {
namespace {

constexpr double kInfinity = lpmodel::MathOptModel::kInfinity;

// Only these two objectives pay for bins. For the others bin_variables stays at -1, and that value
// makes the capacity rows use a constant limit and retrieve_solution judge a bin by its contents.
bool has_bin_variables(Objective objective)
{
    return objective == Objective::BinPacking || objective == Objective::VariableSizedBinPacking;
}

// Schedule value of the copy at `position`; past the end, the last value.
double schedule_value(const std::vector<double>& schedule, std::size_t position)
{
    // The schedule must not be empty, or size() - 1 would wrap around; the callers skip empty
    // schedules first. For {1, 1, 0}, position 5 gives 0.
    return schedule[std::min(position, schedule.size() - 1)];
}

// Adds `expression` − coefficient × y ≤ 0 when the bin variable exists, else expression ≤ bound.
void add_capacity_row(lpmodel::MathOptModel& model, std::vector<std::int32_t> variables,
                      std::vector<double> coefficients, std::int32_t bin_variable, double capacity)
{
    // Moving the capacity to the left side ties it to the bin: with capacity 10 the row reads sum
    // - 10 y <= 0, so a closed bin (y = 0) offers no capacity and an open one offers 10.
    if (bin_variable >= 0) {
        variables.push_back(bin_variable);
        coefficients.push_back(-capacity);
        model.add_constraint(variables, coefficients, -kInfinity, 0);
    } else {
        model.add_constraint(variables, coefficients, -kInfinity, capacity);
    }
}

// Slots of the item type over all bin types and bin copies; the sum of their values is the number
// of copies packed.
std::vector<std::int32_t> all_slots(const MilpModel& milp, ItemTypeId item_type_id)
{
    std::vector<std::int32_t> slots;
    for (const auto& per_bin_type : milp.item_variables[at(item_type_id)])
        for (const auto& per_copy : per_bin_type)
            slots.insert(slots.end(), per_copy.begin(), per_copy.end());
    return slots;
}

// Models a soft resource for the knapsack. Each bin copy gets a penalty binary P, and every set of
// c + 1 units gets a row "sum of the set - P <= c", so P must be 1 once more than c units are in
// the bin. P takes the penalty off the scaled profit. The slot variables must exist already, and
// the number of rows grows with the number of such sets: 10 units and c = 2 give 120 rows per bin
// copy.
void add_penalize_resource_constraints(const Instance& instance, BinTypeId bin_type_id, ResourceId resource_id,
                                       const Resource& resource, std::int64_t number_of_copies,
                                       double profit_scale, MilpModel& milp)
{
    const double capacity = resource.capacity;
    if (capacity < 0 || std::fabs(capacity - std::round(capacity)) > 0.000001)
        throw std::invalid_argument(fmt::format(
            "{}: 'penalize' resource {} of bin type {} has capacity {:.6f}; only 'at least N of a set of item-type "
            "units' penalize resources (a non-negative integer capacity, every item type's consumption a "
            "'threshold_schedule(N)' for some N) are currently supported by the MILP model.",
            __PRETTY_FUNCTION__, resource_id, bin_type_id, capacity));
    // The capacity was found to lie within 0.000001 of an integer, so rounding removes only
    // numeric noise.
    const auto c = static_cast<std::int64_t>(std::round(capacity));

    // Units: the first N_t copies of each item type whose schedule is N_t ones then a zero.
    std::vector<std::pair<ItemTypeId, std::int64_t>> units;
    for (const ResourceConsumption& consumption : resource.consumptions) {
        const std::vector<double>& schedule = consumption.schedule;
        if (schedule.empty() || schedule[0] == 0)
            continue;
        const ItemCount copies = instance.item_type(consumption.item_type_id).copies;
        std::int64_t ones = 0;
        // Looks one position past the last copy, so that a schedule without a final zero also ends
        // the loop. With 3 copies, {1, 1, 0} gives 2 ones, and {1} gives 4, since its last value
        // repeats; the surplus fourth unit has no slot and drops out below.
        while (ones <= copies && schedule_value(schedule, at(ones)) == 1)
            ++ones;
        if (ones <= copies && schedule_value(schedule, at(ones)) != 0)
            throw std::invalid_argument(fmt::format(
                "{}: 'penalize' resource {} of bin type {} does not use a 'threshold_schedule(N)' consumption for "
                "item type {}; only 'at least N of a set of item-type units' penalize resources are currently "
                "supported by the MILP model.",
                __PRETTY_FUNCTION__, resource_id, bin_type_id, consumption.item_type_id));
        for (std::int64_t l = 0; l < ones; ++l)
            units.emplace_back(consumption.item_type_id, l);
    }
    // With at most c units the capacity cannot be exceeded, so no penalty variable is needed.
    if (static_cast<std::int64_t>(units.size()) < c + 1)
        return;
    for (std::int64_t k = 0; k < number_of_copies; ++k) {
        std::vector<std::int32_t> unit_variables;
        for (const auto& [item_type_id, l] : units) {
            // Later bin copies can have fewer slots than the first, so the units are matched to
            // existing slots for each copy anew, and the count is tested again after that.
            const auto& slots = milp.item_variables[at(item_type_id)][at(bin_type_id)];
            if (k < static_cast<std::int64_t>(slots.size()) && l < static_cast<std::int64_t>(slots[at(k)].size()))
                unit_variables.push_back(slots[at(k)][at(l)]);
        }
        if (static_cast<std::int64_t>(unit_variables.size()) < c + 1)
            continue;
        const std::int32_t penalty =
            milp.model.add_variable(0, 1, lpmodel::Integer, -resource.penalty / profit_scale);
        // Every subset of exactly c + 1 units, in lexicographic order of their positions.
        std::vector<std::size_t> subset(at(c + 1));
        // The first subset is 0, 1, ..., c.
        std::iota(subset.begin(), subset.end(), 0);
        const std::size_t size = unit_variables.size();
        while (true) {
            std::vector<std::int32_t> variables;
            std::vector<double> coefficients;
            for (const std::size_t pos : subset) {
                variables.push_back(unit_variables[pos]);
                coefficients.push_back(1);
            }
            variables.push_back(penalty);
            coefficients.push_back(-1);
            milp.model.add_constraint(variables, coefficients, -kInfinity, static_cast<double>(c));
            // Finds the rightmost position that is not yet at its largest value, raises it and
            // resets those after it to consecutive values. For 4 units in sets of 3: {0,1,2},
            // {0,1,3}, {0,2,3}, {1,2,3}. When every position is at its largest, pos reaches 0 and
            // the loop ends.
            std::size_t pos = subset.size();
            while (pos > 0 && subset[pos - 1] == size - subset.size() + pos - 1)
                --pos;
            if (pos == 0)
                break;
            ++subset[pos - 1];
            for (std::size_t next = pos; next < subset.size(); ++next)
                subset[next] = subset[next - 1] + 1;
        }
    }
}

// Translates a known packing into variable values, or returns an empty vector when the packing
// does not suit the model. The bins must first be sorted, because the model gives later bin copies
// fewer slots for the rarer item types.
std::vector<double> milp_initial_solution(const Instance& instance, const MilpModel& milp, const Solution& solution)
{
    // The last of these tests also protects the indexing below: bin k of a type is looked up in
    // vectors of length bin_type_copies.
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id) {
        const BinType& bin_type = instance.bin_type(bin_type_id);
        const BinCount used = solution.bin_copies(bin_type_id);
        if ((bin_type.copies >= 0 && used > bin_type.copies) || used < bin_type.copies_min
            || used > milp.bin_type_copies[at(bin_type_id)])
            return {};
    }
    // A packing that lacks mandatory copies would break the copy-count rows and is refused as a
    // whole.
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        if (solution.item_copies(item_type_id) < instance.item_type(item_type_id).copies_min)
            return {};

    // One physical bin of the packing with its sort key: the item type in it with the fewest
    // copies in the instance. A key of -1 marks an empty bin.
    struct Entry {
        BinPos bin_pos;
        ItemTypeId key = -1;
        ItemCount key_copies = 0;  // of the key item type in the instance
        ItemCount key_count = 0;   // of the key item type in the bin
    };
    std::vector<std::vector<Entry>> lists(at(instance.number_of_bin_types()));
    for (BinPos bin_pos = 0; bin_pos < solution.number_of_different_bins(); ++bin_pos) {
        const SolutionBin& bin = solution.bin(bin_pos);
        std::vector<ItemCount> counts(at(instance.number_of_item_types()), 0);
        for (const SolutionItem& item : bin.items)
            ++counts[at(item.item_type_id)];
        Entry entry{bin_pos};
        for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
            if (counts[at(item_type_id)] == 0)
                continue;
            const ItemCount copies = instance.item_type(item_type_id).copies;
            // The strict comparison keeps the lowest id among equally rare item types, in line
            // with the stable sort by copies in build_milp_model.
            if (entry.key == -1 || copies < entry.key_copies) {
                entry.key = item_type_id;
                entry.key_copies = copies;
                entry.key_count = counts[at(item_type_id)];
            }
        }
        // The solution stores equal bins once with a count, while the model has variables for each
        // bin, so the entry is repeated.
        for (BinCount copy = 0; copy < bin.copies; ++copy)
            lists[at(bin.bin_type_id)].push_back(entry);
    }
    std::vector<double> values(at(milp.model.number_of_variables()), 0.0);
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id) {
        std::vector<Entry>& list = lists[at(bin_type_id)];
        // Puts bins with the rarest key first and empty bins last, the order that the slot limits
        // assume. If item type A has one copy in the instance, only bin copy 0 has a slot for it,
        // so the bin holding A has to come first. Among bins with the same key, the one with more
        // copies of it goes first, as the limits shrink with k.
        std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
            if ((a.key == -1) != (b.key == -1))
                return a.key != -1;
            if (a.key_copies != b.key_copies)
                return a.key_copies < b.key_copies;
            if (a.key != b.key)
                return a.key < b.key;
            return a.key_count > b.key_count;
        });
        // The used bins take the first positions of their type, which agrees with the rows that
        // open bins in order.
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::int32_t bin_variable = milp.bin_variables[at(bin_type_id)][k];
            if (bin_variable >= 0)
                values[at(bin_variable)] = 1;
            std::vector<ItemCount> counts(at(instance.number_of_item_types()), 0);
            for (const SolutionItem& item : solution.bin(list[k].bin_pos).items)
                ++counts[at(item.item_type_id)];
            for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
                const auto& per_copy = milp.item_variables[at(item_type_id)][at(bin_type_id)];
                if (per_copy.empty())
                    continue;
                const auto& slots = per_copy[k];
                // Filling from the first slot keeps the slot order rows satisfied. Copies beyond
                // the slots of this bin copy are left out of the start values.
                const std::size_t filled = std::min(at(counts[at(item_type_id)]), slots.size());
                for (std::size_t l = 0; l < filled; ++l)
                    values[at(slots[l])] = 1;
            }
        }
    }
    return values;
}

}  // namespace

// Dividing by a power of two changes only the exponent of a floating-point number, so scaling adds
// no rounding error short of underflow. Examples: 10 gives 8, 8 gives 4 because the result stays
// strictly below, and 0.3 gives 0.25.
double milp_scale(double value)
{
    // The negated test also catches NaN, which gets 1 like a negative value. Zero gives 0, so a
    // caller must replace that before dividing by it.
    if (!(value > 0))
        return value == 0 ? 0.0 : 1.0;
    if (value >= 1 && value <= 2)
        return 1.0;
    double scale = 1.0;
    if (value > 2) {
        while (scale * 2 < value)
            scale *= 2;
        return scale;
    }
    while (scale > value)
        scale /= 2;
    return scale;
}

// Variables come before the rows that name them, although the penalty and precedence binaries are
// added along with their own rows. The start values come last, since their vector needs one entry
// for each variable. The entries of bin_type_copies must not be negative, as they are used as
// vector sizes.
MilpModel build_milp_model(const Instance& instance, const std::vector<std::int64_t>& bin_type_copies,
                           const Solution& solution)
{
    const Objective objective = instance.objective();
    const BinTypeId number_of_bin_types = instance.number_of_bin_types();
    const ItemTypeId number_of_item_types = instance.number_of_item_types();
    MilpModel milp;
    lpmodel::MathOptModel& model = milp.model;
    model.objective_direction =
        objective == Objective::Knapsack ? lpmodel::ObjectiveDirection::Maximize : lpmodel::ObjectiveDirection::Minimize;
    milp.length_scale = milp_scale(static_cast<double>(instance.largest_bin_length()));
    // Without a positive bin length the scale would be 0 and the length rows would divide by it.
    if (milp.length_scale == 0)
        milp.length_scale = 1;
    // Negative profits only (or none): nothing to scale.
    milp.profit_scale = instance.largest_item_profit() > 0 ? milp_scale(instance.largest_item_profit()) : 1.0;
    milp.bin_type_copies = bin_type_copies;
    milp.bin_variables.assign(at(number_of_bin_types), {});
    // The -1 entries are overwritten only for objectives with bin variables.
    for (BinTypeId j = 0; j < number_of_bin_types; ++j)
        milp.bin_variables[at(j)].assign(at(bin_type_copies[at(j)]), -1);

    // Bin variables.
    if (has_bin_variables(objective))
        for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
            const BinType& bin_type = instance.bin_type(j);
            // A lower bound of 1 forces the first copies_min bins open. The objective counts bins
            // for BinPacking and adds up their costs otherwise.
            for (std::int64_t k = 0; k < bin_type_copies[at(j)]; ++k)
                milp.bin_variables[at(j)][at(k)] =
                    model.add_variable(k < bin_type.copies_min ? 1 : 0, 1, lpmodel::Integer,
                                       objective == Objective::BinPacking ? 1.0 : bin_type.cost);
        }

    // Slot variables, with their bounds per copy.
    std::vector<ItemTypeId> by_copies(at(number_of_item_types));
    // Item types from the rarest to the most frequent. For each bin type, cumulated holds the
    // copies of an item type plus those of all eligible types before it in this order: 1, 2 and 5
    // copies give 1, 3 and 8.
    std::iota(by_copies.begin(), by_copies.end(), 0);
    std::stable_sort(by_copies.begin(), by_copies.end(), [&instance](ItemTypeId a, ItemTypeId b) {
        return instance.item_type(a).copies < instance.item_type(b).copies;
    });
    std::vector<std::vector<std::int64_t>> cumulated(at(number_of_item_types),
                                                     std::vector<std::int64_t>(at(number_of_bin_types), 0));
    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        std::int64_t sum = 0;
        for (const ItemTypeId i : by_copies)
            if (instance.item_type_fits(i, j)) {
                sum += instance.item_type(i).copies;
                cumulated[at(i)][at(j)] = sum;
            }
    }
    milp.item_variables.assign(at(number_of_item_types), {});
    for (ItemTypeId i = 0; i < number_of_item_types; ++i) {
        const ItemType& item_type = instance.item_type(i);
        milp.item_variables[at(i)].assign(at(number_of_bin_types), {});
        for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
            // The entry stays empty for a pair that does not fit; the code below tests for that
            // before it indexes by bin copy.
            if (!instance.item_type_fits(i, j))
                continue;
            const Length bin_length = instance.bin_type(j).length;
            // Whole copies that fit by length alone: a bin of 10 holds 3 items of length 3. An
            // item of length 0 would divide by zero and is limited by its copies instead.
            const std::int64_t fit = item_type.length > 0 ? bin_length / item_type.length : item_type.copies;
            const std::int64_t most = std::min<std::int64_t>(fit, item_type.copies);
            auto& per_copy = milp.item_variables[at(i)][at(j)];
            per_copy.assign(at(bin_type_copies[at(j)]), {});
            for (std::int64_t k = 0; k < bin_type_copies[at(j)]; ++k) {
                // Equal bins can be sorted by their rarest item type. Wherever bin k holds type i,
                // each of the k bins before it then holds at least one copy of i or of a rarer
                // type, so at most cumulated - k copies are left. With cumulated 3 and at most 2
                // per bin, copies 0 to 3 get 2, 2, 1 and 0 slots. This removes many equivalent
                // packings; milp_initial_solution must sort its bins the same way.
                const std::int64_t slots = std::min(std::max<std::int64_t>(0, cumulated[at(i)][at(j)] - k), most);
                for (std::int64_t l = 0; l < slots; ++l)
                    per_copy[at(k)].push_back(model.add_variable(
                        0, 1, lpmodel::Integer,
                        objective == Objective::Knapsack ? item_type.profit / milp.profit_scale : 0.0));
            }
        }
    }

    // Slot order.
    for (ItemTypeId i = 0; i < number_of_item_types; ++i)
        for (const auto& per_copy : milp.item_variables[at(i)])
            for (const auto& slots : per_copy)
                for (std::size_t l = 1; l < slots.size(); ++l)
                    model.add_constraint({slots[l - 1], slots[l]}, {1, -1}, 0, kInfinity);

    // Item copies.
    for (ItemTypeId i = 0; i < number_of_item_types; ++i) {
        const ItemType& item_type = instance.item_type(i);
        const std::vector<std::int32_t> slots = all_slots(milp, i);
        // One row holds both limits. Where copies_min equals copies it becomes an equation, and
        // all copies must be packed.
        model.add_constraint(slots, std::vector<double>(slots.size(), 1.0), static_cast<double>(item_type.copies_min),
                             static_cast<double>(item_type.copies));
    }

    // Length.
    for (BinTypeId j = 0; j < number_of_bin_types; ++j)
        for (std::int64_t k = 0; k < bin_type_copies[at(j)]; ++k) {
            std::vector<std::int32_t> variables;
            std::vector<double> coefficients;
            for (ItemTypeId i = 0; i < number_of_item_types; ++i) {
                const auto& per_copy = milp.item_variables[at(i)][at(j)];
                if (per_copy.empty())
                    continue;
                for (const std::int32_t slot : per_copy[at(k)]) {
                    variables.push_back(slot);
                    // Item and bin lengths are divided by the same scale, so the row allows the
                    // same packings with smaller coefficients.
                    coefficients.push_back(static_cast<double>(instance.item_type(i).length) / milp.length_scale);
                }
            }
            add_capacity_row(model, variables, coefficients, milp.bin_variables[at(j)][at(k)],
                             static_cast<double>(instance.bin_type(j).length) / milp.length_scale);
        }

    // Weight.
    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        const BinType& bin_type = instance.bin_type(j);
        // An unlimited weight needs no row, and infinity must not become the coefficient of a bin
        // variable.
        if (!std::isfinite(bin_type.maximum_weight))
            continue;
        for (std::int64_t k = 0; k < bin_type_copies[at(j)]; ++k) {
            std::vector<std::int32_t> variables;
            std::vector<double> coefficients;
            for (ItemTypeId i = 0; i < number_of_item_types; ++i) {
                const auto& per_copy = milp.item_variables[at(i)][at(j)];
                if (per_copy.empty() || instance.item_type(i).weight == 0)
                    continue;
                for (const std::int32_t slot : per_copy[at(k)]) {
                    variables.push_back(slot);
                    coefficients.push_back(instance.item_type(i).weight);
                }
            }
            add_capacity_row(model, variables, coefficients, milp.bin_variables[at(j)][at(k)], bin_type.maximum_weight);
        }
    }

    // Resources.
    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        const BinType& bin_type = instance.bin_type(j);
        for (ResourceId r = 0; r < bin_type.number_of_resources(); ++r) {
            const Resource& resource = bin_type.resources[at(r)];
            // A penalized resource may be exceeded at a price, so it gets no hard capacity row.
            // The price is charged only in the knapsack objective; under the others the resource
            // adds nothing to the model.
            if (resource.penalize) {
                if (objective == Objective::Knapsack)
                    add_penalize_resource_constraints(instance, j, r, resource, bin_type_copies[at(j)],
                                                      milp.profit_scale, milp);
                continue;
            }
            for (std::int64_t k = 0; k < bin_type_copies[at(j)]; ++k) {
                std::vector<std::int32_t> variables;
                std::vector<double> coefficients;
                for (const ResourceConsumption& consumption : resource.consumptions) {
                    const auto& per_copy = milp.item_variables[at(consumption.item_type_id)][at(j)];
                    if (per_copy.empty() || consumption.schedule.empty())
                        continue;
                    const auto& slots = per_copy[at(k)];
                    // Slot l carries the consumption of the copy at position l. This adds up
                    // correctly only because the slot order rows fill the slots from the first one
                    // on: with the schedule {3, 1}, three copies consume 3 + 1 + 1 = 5.
                    for (std::size_t l = 0; l < slots.size(); ++l) {
                        const double value = schedule_value(consumption.schedule, l);
                        if (value == 0)
                            continue;
                        variables.push_back(slots[l]);
                        coefficients.push_back(value);
                    }
                }
                add_capacity_row(model, variables, coefficients, milp.bin_variables[at(j)][at(k)], resource.capacity);
            }
        }
    }

    // Precedences.
    const BinPos total_bins = instance.number_of_bins();
    // Needed only when the instance has a single bin: this is then the bin type that can supply
    // it.
    BinTypeId first_usable = -1;
    for (BinTypeId j = 0; j < number_of_bin_types && first_usable < 0; ++j)
        if (bin_type_copies[at(j)] > 0)
            first_usable = j;
    for (const Precedence& precedence : instance.precedences()) {
        const ItemTypeId p = precedence.dominated_item_type_id;
        const ItemTypeId q = precedence.dominating_item_type_id;
        const auto copies_of = [&instance](ItemTypeId id) {
            return static_cast<double>(instance.item_type(id).copies);
        };
        // With several bins, z links the totals over all bins: sum(q) >= copies(q) z and sum(p) <=
        // copies(p) z. If q has 3 copies and p has 2, z = 1 requires all three of q, and z = 0
        // keeps p out altogether.
        if (total_bins > 1) {
            const std::int32_t z = model.add_variable(0, 1, lpmodel::Integer, 0);
            std::vector<std::int32_t> q_slots = all_slots(milp, q);
            std::vector<double> q_coefficients(q_slots.size(), 1.0);
            q_slots.push_back(z);
            q_coefficients.push_back(-copies_of(q));
            model.add_constraint(q_slots, q_coefficients, 0, kInfinity);
            std::vector<std::int32_t> p_slots = all_slots(milp, p);
            std::vector<double> p_coefficients(p_slots.size(), 1.0);
            p_slots.push_back(z);
            p_coefficients.push_back(-copies_of(p));
            model.add_constraint(p_slots, p_coefficients, -kInfinity, 0);
        } else if (first_usable >= 0) {
            const auto& p_per_copy = milp.item_variables[at(p)][at(first_usable)];
            const auto& q_per_copy = milp.item_variables[at(q)][at(first_usable)];
            // The row below needs a slot on both sides, and back() must not be called on an empty
            // vector.
            if (p_per_copy.empty() || q_per_copy.empty() || p_per_copy[0].empty() || q_per_copy[0].empty())
                continue;
            std::vector<std::int32_t> variables = p_per_copy[0];
            std::vector<double> coefficients(variables.size(), 1.0);
            // In a single bin no extra binary is needed: by the slot order the last slot of q is 1
            // only when all its earlier slots are, so it plays the part of z.
            variables.push_back(q_per_copy[0].back());
            coefficients.push_back(-copies_of(p));
            model.add_constraint(variables, coefficients, -kInfinity, 0);
        }
    }

    // Bin order.
    if (objective == Objective::VariableSizedBinPacking) {
        // Copies of one type are interchangeable, so copy k + 1 may open only after copy k, which
        // removes equivalent packings. Types are not ordered among each other, since their costs
        // differ and any mix may be the cheapest.
        for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
            const auto& bins = milp.bin_variables[at(j)];
            for (std::size_t k = 0; k + 1 < bins.size(); ++k)
                if (bins[k] >= 0 && bins[k + 1] >= 0)
                    model.add_constraint({bins[k], bins[k + 1]}, {1, -1}, 0, kInfinity);
        }
    } else if (objective == Objective::BinPacking) {
        // The chain runs across the bin types: with 2 and 3 copies, the first bin of the second
        // type can open only after both bins of the first. The usage order test in
        // retrieve_solution relies on it.
        std::int32_t previous = -1;
        for (BinTypeId j = 0; j < number_of_bin_types; ++j)
            for (const std::int32_t bin : milp.bin_variables[at(j)]) {
                if (previous >= 0)
                    model.add_constraint({previous, bin}, {1, -1}, 0, kInfinity);
                previous = bin;
            }
    }

    // A packing without bins offers nothing to start from; one that does not suit the model comes
    // back as an empty vector and leaves the model without start values.
    if (solution.number_of_different_bins() > 0) {
        std::vector<double> values = milp_initial_solution(instance, milp, solution);
        if (!values.empty())
            model.variables_initial_values = std::move(values);
    }
    return milp;
}

Solution retrieve_solution(const Instance& instance, const MilpModel& milp, const std::vector<double>& values)
{
    SolutionBuilder builder(instance);
    for (BinTypeId j = 0; j < instance.number_of_bin_types(); ++j)
        for (std::int64_t k = 0; k < milp.bin_type_copies[at(j)]; ++k) {
            const std::int32_t bin_variable = milp.bin_variables[at(j)][at(k)];
            // The solver returns integers only within a tolerance, such as 0.9999999, so values
            // are compared with 0.5 rather than with 1.
            if (bin_variable >= 0 && values[at(bin_variable)] < 0.5)
                continue;
            std::vector<ItemCount> counts(at(instance.number_of_item_types()), 0);
            bool any = false;
            for (ItemTypeId i = 0; i < instance.number_of_item_types(); ++i) {
                const auto& per_copy = milp.item_variables[at(i)][at(j)];
                if (per_copy.empty())
                    continue;
                for (const std::int32_t slot : per_copy[at(k)])
                    if (values[at(slot)] > 0.5)
                        ++counts[at(i)];
                any = any || counts[at(i)] > 0;
            }
            // Without a bin variable a bin exists only through its items. With one, an open bin is
            // kept even when empty, because it counts towards copies_min and the objective.
            if (bin_variable < 0 && !any)
                continue;
            // Bins are added by type and copy and items by type id, one call per copy; the model
            // decides what goes into a bin, not the positions inside it.
            const BinPos bin_pos = builder.add_bin(j, 1);
            for (ItemTypeId i = 0; i < instance.number_of_item_types(); ++i)
                for (ItemCount c = 0; c < counts[at(i)]; ++c)
                    builder.add_item(bin_pos, i);
        }
    Solution solution = builder.build();
    const std::string signature = __PRETTY_FUNCTION__;
    // The checks below throw before the packing is returned, so one that breaks a rule never
    // reaches the formatter.
    const auto fail = [&signature](const char* text) {
        throw std::logic_error(signature + ": solution doesn't satisfy " + text);
    };
    if (!solution.item_copies_respected())
        fail("item copies.");
    // Only a knapsack may leave items out; under the other objectives, Feasibility included, every
    // item has to be packed.
    if (instance.objective() != Objective::Knapsack && solution.number_of_items() != instance.number_of_items())
        fail("item demand.");
    if (!solution.bin_length_respected())
        fail("bin length capacity.");
    if (!solution.bin_weight_respected())
        fail("bin weight capacity.");
    if (!solution.resources_respected())
        fail("resource capacity.");
    if (!solution.eligibility_respected())
        fail("eligibility.");
    if (!solution.bin_type_usage_order_respected())
        fail("bin type usage order.");
    return solution;
}

}  // namespace packing::onedimensional
