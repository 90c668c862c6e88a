/*
 * Keeps the statistics and feasibility of a packing current while bins are added, and ranks two
 * packings by the instance's objective. Both add_bin and append push a bin and then run
 * update_indicators on it, which adds that bin to running totals. The totals are never recomputed,
 * so a bin's items must be final before its single call. That call ends by asking the instance's
 * callback for a verdict and refreshing the feasible flag, and operator< later reads these stored
 * numbers without visiting items.
 */
#include "rectangle/solution/solution.hpp"

#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/signed_error.hpp"
#include "rectangle/packing/tolerant_comparison.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace packing::rectangle {
namespace {

// Truncates toward zero into 32 bits; saturates instead of overflowing and reads NaN as 0.
std::int64_t truncate_to_int32(double value)
{
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double is undefined. -2.7
    // gives -2 and 3e9 gives 2147483647. The 64-bit result lets callers add two of these without
    // overflow.
    const double truncated =
        std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int64_t>(truncated);
}

// True when `candidate` costs less than `current` beyond the relative tolerance, measured
// against the smaller cost.
bool strictly_cheaper(double candidate, double current)
{
    // Also settles two equal infinities, whose difference would be NaN.
    if (candidate == current)
        return false;
    const double scale = std::min(candidate, current);
    double difference = current - candidate;
    // A zero cost cannot be the divisor, so the plain difference is compared then. Otherwise 90
    // against 100 gives 10 / 90, about 0.11.
    if (scale != 0.0 && std::isfinite(scale))
        difference /= scale;
    return difference > kRelativeTolerance;
}

}  // namespace

Solution::Solution(const Instance& instance)
    : instance_(&instance),
      bin_copies_(at(instance.number_of_bin_types()), 0),
      item_copies_(at(instance.number_of_item_types()), 0)
{
    // Without bins, a type is below its minimum exactly when that minimum is positive.
    // update_indicators lowers this count as minimums are reached.
    for (const ItemType& item : instance.item_types())
        if (item.copies_min > 0)
            ++item_types_below_minimum_;
    feasible_ = item_types_below_minimum_ == 0;
}

BinPos Solution::add_bin(BinTypeId bin_type_id, BinCount copies)
{
    SolutionBin bin;
    bin.bin_type_id = bin_type_id;
    bin.copies = copies;
    bins_.push_back(std::move(bin));
    const BinPos bin_pos = number_of_different_bins() - 1;
    // The bin is counted while still empty, so its copies, cost and area enter the totals here.
    update_indicators(bin_pos);
    return bin_pos;
}

void Solution::append(const Solution& solution, BinPos bin_pos, BinCount copies,
                      const std::vector<BinTypeId>& bin_type_ids, const std::vector<ItemTypeId>& item_type_ids)
{
    const SolutionBin& source = solution.bin(bin_pos);
    // Only ids, copies and placements are taken over. The derived vectors are left out because
    // update_indicators sizes and fills them for this instance.
    SolutionBin bin;
    // The source id is an index into the map: with {4, 7}, source type 1 becomes type 7 here.
    bin.bin_type_id = bin_type_ids.empty() ? source.bin_type_id : bin_type_ids[at(source.bin_type_id)];
    bin.copies = copies;
    bin.items = source.items;
    if (!item_type_ids.empty())
        for (SolutionItem& item : bin.items)
            item.item_type_id = item_type_ids[at(item.item_type_id)];
    bins_.push_back(std::move(bin));
    update_indicators(number_of_different_bins() - 1);
}

void Solution::append(const Solution& solution, const std::vector<BinTypeId>& bin_type_ids,
                      const std::vector<ItemTypeId>& item_type_ids)
{
    // The bin count is read again on each pass, so the source must be a different object from this
    // one.
    for (BinPos bin_pos = 0; bin_pos < solution.number_of_different_bins(); ++bin_pos)
        append(solution, bin_pos, solution.bin(bin_pos).copies, bin_type_ids, item_type_ids);
}

// Adds to the totals and never subtracts, so a second call for the same bin would count it twice.
// Bins are expected in position order, because the extents and the leftover describe the last one.
void Solution::update_indicators(BinPos bin_pos)
{
    const Instance& instance = *instance_;
    SolutionBin& bin = bins_[at(bin_pos)];
    const BinType& bin_type = instance.bin_type(bin.bin_type_id);
    const bool last_bin = bin_pos == number_of_different_bins() - 1;
    const BinCount copies = bin.copies;
    const Area bin_type_area = bin_type.area();

    bin.weight.assign(at(instance.number_of_groups()), 0.0);
    bin.weighted_middle_x.assign(at(instance.number_of_groups()), 0.0);
    bin.resource_usage.assign(bin_type.resources.size(), 0.0);

    // These totals take all copies of the bin at once. The bin area must be complete before the
    // used area is derived from it below.
    bin_copies_[at(bin.bin_type_id)] += copies;
    number_of_bins_ += copies;
    cost_ += static_cast<double>(copies) * bin_type.cost;
    bin_weight_ += static_cast<double>(copies) * bin_type.maximum_weight;
    bin_area_ += bin_type_area * copies;

    // Extents belong to one bin, so they restart here and grow only when this is the last bin.
    x_max_ = 0;
    y_max_ = 0;
    // Copies of each item type placed so far in this bin, for the consumption schedules.
    std::vector<std::int64_t> copies_in_bin;
    if (!bin_type.resources.empty())
        copies_in_bin.assign(at(instance.number_of_item_types()), 0);

    const SemiTrailerTruckData& truck = bin_type.semi_trailer_truck_data;
    const double tolerance = instance.weight_tolerance();
    for (const SolutionItem& placed : bin.items) {
        const ItemType& item = instance.item_type(placed.item_type_id);
        const Length x = placed.bl_corner.x;
        const Length y = placed.bl_corner.y;
        const Length x_end = x + (placed.rotate ? item.rect.y : item.rect.x);
        const Length y_end = y + (placed.rotate ? item.rect.x : item.rect.y);

        item_area_ += item.area() * copies;
        item_weight_ += static_cast<double>(copies) * item.weight;
        profit_ += static_cast<double>(copies) * item.profit;
        number_of_items_ += static_cast<ItemCount>(copies);
        // The bounds are tested as crossings, so a type changes a count once however often it is
        // placed. With a minimum of 5 and 3 bin copies, the count goes 0, 3, 6 and only the second
        // placement lowers the below-minimum count.
        ItemCount& placed_copies = item_copies_[at(placed.item_type_id)];
        const ItemCount placed_before = placed_copies;
        placed_copies += static_cast<ItemCount>(copies);
        if (placed_before < item.copies_min && placed_copies >= item.copies_min)
            --item_types_below_minimum_;
        if (placed_before <= item.copies && placed_copies > item.copies)
            ++item_types_above_copies_;

        for (const ResourceConsumptionIndex& entry : instance.resource_consumptions(placed.item_type_id, bin.bin_type_id)) {
            const BinTypeResource& resource = bin_type.resources[at(entry.resource_id)];
            const std::vector<double>& schedule = resource.consumptions[at(entry.consumption_pos)].schedule;
            if (schedule.empty())
                continue;
            // The schedule is read with the number of copies placed earlier in this bin, which is
            // why the counter is raised only after this loop.
            const double amount = detail::consumption(schedule, copies_in_bin[at(placed.item_type_id)]);
            double& usage = bin.resource_usage[at(entry.resource_id)];
            const double before = usage;
            usage += amount;
            // A hard resource makes the solution infeasible for good, as the flag is never set
            // back. A penalized one costs profit only on the item that crosses the capacity: with
            // capacity 10, going from 8 to 11 charges the penalty, and going on to 14 does not.
            if (usage > resource.capacity) {
                if (!resource.penalize)
                    resources_respected_ = false;
                else if (before <= resource.capacity)
                    profit_ -= resource.penalty;
            }
        }
        // Counts within one bin, so it rises by one whatever the bin's copies. The vector is empty
        // when the bin type has no resources.
        if (!copies_in_bin.empty())
            ++copies_in_bin[at(placed.item_type_id)];

        // Restarted for each item, so the stored values come from the state after the last item
        // placed, summed over the groups up to that item's own.
        middle_axle_overweight_ = 0;
        rear_axle_overweight_ = 0;
        // An item weighs on its own group and all lower ones: group 2 adds to entries 0, 1 and 2.
        // Entry 0 therefore holds the weight of the whole bin.
        for (GroupId group_id = 0; group_id <= item.group_id; ++group_id) {
            double& load = bin.weight[at(group_id)];
            double& moment = bin.weighted_middle_x[at(group_id)];
            load += item.weight;
            moment += (static_cast<double>(x) + static_cast<double>(x_end - x) * 0.5) * item.weight;
            double middle_axle_weight = 0;
            double rear_axle_weight = 0;
            if (truck.is_defined) {
                // Balance of moments about the trailer's rear axle, where moment / load is the
                // items' centre of gravity along x. With harness to rear axle 10, front to harness
                // 2, load 4 centred at 6, and a trailer of weight 5 centred 4 from the axle, this
                // is (6 * 4 + 4 * 5) / 10 = 4.4.
                const double harness_load =
                    ((static_cast<double>(truck.harness_rear_axle_distance + truck.trailer_front_harness_distance)
                      - moment / load)
                         * load
                     + static_cast<double>(truck.trailer_gravity_center_rear_axle_distance) * truck.trailer_weight)
                    / static_cast<double>(truck.harness_rear_axle_distance);
                middle_axle_weight = (static_cast<double>(truck.front_axle_tractor_gravity_center_distance)
                                          * truck.tractor_weight
                                      + static_cast<double>(truck.front_axle_harness_distance) * harness_load)
                                     / static_cast<double>(truck.front_axle_middle_axle_distance);
                // The rear axle carries what the harness does not: 5 + 4 - 4.4 = 4.6 in the same
                // example.
                rear_axle_weight = truck.trailer_weight + load - harness_load;
            }
            // The tolerance only decides whether an excess counts; once it does, the full excess
            // is added. With a limit of 10 and a tolerance of 0.5, 10.4 adds nothing and 11 adds
            // 1.
            if (middle_axle_weight - truck.middle_axle_maximum_weight > tolerance)
                middle_axle_overweight_ += middle_axle_weight - truck.middle_axle_maximum_weight;
            if (rear_axle_weight - truck.rear_axle_maximum_weight > tolerance)
                rear_axle_overweight_ += rear_axle_weight - truck.rear_axle_maximum_weight;
        }

        if (last_bin) {
            x_max_ = std::max(x_max_, x_end);
            y_max_ = std::max(y_max_, y_end);
            Area used = 0;
            // In a 10 by 8 bin filled up to x = 6 and y = 5, the used area is 30 for Area, 48 for
            // X and 50 for Y, which leaves 50, 32 and 30.
            switch (instance.leftover_mode()) {
            case LeftoverMode::Area:
                used = x_max_ * y_max_;
                break;
            case LeftoverMode::X:
                used = x_max_ * bin_type.rect.y;
                break;
            case LeftoverMode::Y:
                used = y_max_ * bin_type.rect.x;
                break;
            }
            // One copy of the last bin counts by its used part and the other copies in full: 3
            // copies of area 80 with 30 used give 240 - 80 + 30 = 190.
            used_bin_area_ = bin_area_ - bin_type_area + used;
            leftover_value_ = static_cast<double>(bin_type_area - used);
        }
    }

    item_copies_respected_ = item_types_above_copies_ == 0;
    // The callback sees this bin's totals already added, but the feasible flag still dates from
    // before this bin. Its latest verdict and notes replace the earlier ones.
    FeasibilityCallbackResult verdict = instance.feasibility_callback()(*this);
    callback_feasible_ = verdict.feasible;
    callback_notes_ = std::move(verdict.notes);
    update_feasibility();
}

void Solution::update_feasibility()
{
    feasible_ = item_copies_respected_ && callback_feasible_ && resources_respected_ && item_types_below_minimum_ == 0;
}

// Reads as "this is worse than the argument". Feasibility is settled before the objective: an
// infeasible argument never wins, and a feasible one always beats an infeasible solution.
bool Solution::operator<(const Solution& solution) const
{
    if (!solution.feasible())
        return false;
    if (!feasible())
        return true;

    switch (instance().objective()) {
    case Objective::BinPacking:
        return solution.number_of_bins() < number_of_bins();
    case Objective::BinPackingWithLeftovers:
        if (solution.number_of_bins() != number_of_bins())
            return solution.number_of_bins() < number_of_bins();
        // Equal bin counts are decided by the larger leftover, with an absolute margin of 1e-6.
        return solution.leftover_value() - leftover_value() > 1e-6;
    case Objective::OpenDimensionX:
        return solution.x_max() < x_max();
    case Objective::OpenDimensionY:
        return solution.y_max() < y_max();
    case Objective::Knapsack:
    case Objective::Feasibility:
        return strictly_greater(solution.profit(), profit());
    case Objective::VariableSizedBinPacking:
        return strictly_cheaper(solution.cost(), cost());
    case Objective::SequentialOneDimensionalRectangleSubproblem: {
        // Profit decides first, then the smaller axle overweight, then the smaller x extent.
        // Testing both directions tells a real difference from a tie within tolerance.
        if (strictly_greater(solution.profit(), profit()) || strictly_greater(profit(), solution.profit()))
            return strictly_greater(solution.profit(), profit());
        // Each axle is truncated before adding, so 1.9 and 1.9 count as 2, and an overweight below
        // 1 does not count.
        const std::int64_t candidate_overweight = truncate_to_int32(solution.middle_axle_overweight())
                                                  + truncate_to_int32(solution.rear_axle_overweight());
        const std::int64_t current_overweight =
            truncate_to_int32(middle_axle_overweight()) + truncate_to_int32(rear_axle_overweight());
        if (candidate_overweight != current_overweight)
            return candidate_overweight < current_overweight;
        return solution.x_max() < x_max();
    }
    case Objective::OpenDimensionZ:
    case Objective::OpenDimensionXY:
    case Objective::BinPackingCuttingCost:
        break;
    }
    std::ostringstream name;
    name << instance().objective();
    throw_logic_error(__PRETTY_FUNCTION__, "does not support objective \"" + name.str() + "\".");
}

double Solution::waste_percentage() const
{
    return used_bin_area_ == 0 ? 0.0 : static_cast<double>(waste()) / static_cast<double>(used_bin_area_);
}

double Solution::full_waste_percentage() const
{
    return bin_area_ == 0 ? 0.0 : static_cast<double>(full_waste()) / static_cast<double>(bin_area_);
}

}  // namespace packing::rectangle
