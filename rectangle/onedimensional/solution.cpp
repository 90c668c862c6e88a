/*
 * Keeps a packing's bins together with running totals and rule flags, and ranks two packings by
 * the instance's objective. Bins enter through add_bin or append, which check ids, push the
 * finished bin and call update_indicators. That call places the items, adds the bin to the totals,
 * clears the flags of broken rules, asks the feasibility callback and settles feasible_. Totals
 * accumulate, so it must run once per bin, in bin order, with the items already final.
 */
#include "rectangle/onedimensional/solution.hpp"

#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/signed_error.hpp"
#include "rectangle/packing/tolerant_comparison.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <sstream>

namespace packing::onedimensional {
// Keeps a pointer to the instance, which must therefore outlive the solution and its copies.
Solution::Solution(const Instance& instance)
    : instance_(&instance),
      bin_copies_(at(instance.number_of_bin_types()), 0),
      item_copies_(at(instance.number_of_item_types()), 0)
{
    // Counts the item types that still need copies; update_indicators takes one off as each type
    // reaches its minimum.
    for (const ItemType& item_type : instance.item_types())
        if (item_type.copies_min > 0)
            ++item_types_below_minimum_;
    feasible_ = item_types_below_minimum_ == 0;
}

// The caller passes its own signature, so the error names the method that received the bad id. The
// default id -1 is refused too.
void Solution::check_bin_type_id(const char* signature, BinTypeId bin_type_id) const
{
    if (bin_type_id < 0 || bin_type_id >= instance().number_of_bin_types())
        throw_invalid_argument(signature, fmt::format("invalid 'bin_type_id'; bin_type_id: {}; "
                                                      "instance().number_of_bin_types(): {}.",
                                                      bin_type_id, instance().number_of_bin_types()));
}

void Solution::check_item_type_id(const char* signature, ItemTypeId item_type_id) const
{
    if (item_type_id < 0 || item_type_id >= instance().number_of_item_types())
        throw_invalid_argument(signature, fmt::format("invalid 'item_type_id'; item_type_id: {}; "
                                                      "instance().number_of_item_types(): {}.",
                                                      item_type_id, instance().number_of_item_types()));
}

BinPos Solution::add_bin(BinTypeId bin_type_id, BinCount copies)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    SolutionBin bin;
    bin.bin_type_id = bin_type_id;
    bin.copies = copies;
    bins_.push_back(std::move(bin));
    // The empty bin counts at once: its length and cost enter the totals, but used_length_ stays
    // as it was.
    update_indicators(number_of_different_bins() - 1);
    return number_of_different_bins() - 1;
}

// Builds the new bin aside and pushes it only after every id has passed, so a refusal leaves no
// half-copied bin behind.
void Solution::append(const Solution& solution, BinPos bin_pos, BinCount copies,
                      const std::vector<BinTypeId>& bin_type_ids, const std::vector<ItemTypeId>& item_type_ids)
{
    if (bin_pos < 0 || bin_pos >= solution.number_of_different_bins())
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'bin_pos'; bin_pos: {}; solution.number_of_different_bins(): {}.",
                                           bin_pos, solution.number_of_different_bins()));
    const SolutionBin& source = solution.bin(bin_pos);
    BinTypeId bin_type_id = source.bin_type_id;
    if (!bin_type_ids.empty()) {
        // The bound is tested before the lookup. With the list {4, 7}, source type 1 becomes 7 and
        // source type 2 is refused.
        if (at(bin_type_id) >= bin_type_ids.size())
            throw_runtime_error(__PRETTY_FUNCTION__, fmt::format("bin.bin_type_id: {}; bin_type_ids.size(): {}.",
                                                                 bin_type_id, bin_type_ids.size()));
        bin_type_id = bin_type_ids[at(bin_type_id)];
    }
    // Checks the id after mapping, against this instance rather than the source's.
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);

    SolutionBin bin;
    bin.bin_type_id = bin_type_id;
    bin.copies = copies;
    bin.items.reserve(source.items.size());
    for (const SolutionItem& item : source.items) {
        ItemTypeId item_type_id = item.item_type_id;
        if (!item_type_ids.empty()) {
            if (at(item_type_id) >= item_type_ids.size())
                throw_invalid_argument(__PRETTY_FUNCTION__,
                                       fmt::format("invalid 'item_type_id'; item_type_id: {}; item_type_ids.size(): "
                                                   "{}.",
                                                   item_type_id, item_type_ids.size()));
            item_type_id = item_type_ids[at(item_type_id)];
        }
        check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
        // The start is a placeholder: update_indicators computes it from this instance's lengths
        // and nesting, which may differ from the source's.
        bin.items.push_back({item_type_id, 0});
    }
    bins_.push_back(std::move(bin));
    update_indicators(number_of_different_bins() - 1);
}

void Solution::append(const Solution& solution, const std::vector<BinTypeId>& bin_type_ids,
                      const std::vector<ItemTypeId>& item_type_ids)
{
    // Each bin is checked when its turn comes, so a refusal at bin 2 leaves bins 0 and 1 appended.
    for (BinPos bin_pos = 0; bin_pos < solution.number_of_different_bins(); ++bin_pos)
        append(solution, bin_pos, solution.bin(bin_pos).copies, bin_type_ids, item_type_ids);
}

void Solution::update_indicators(BinPos bin_pos)
{
    const Instance& instance = this->instance();
    SolutionBin& bin = bins_[at(bin_pos)];
    const BinType& bin_type = instance.bin_type(bin.bin_type_id);
    const BinCount copies = bin.copies;

    // The bin's own length must be in bin_length_ before the items are done, because used_length_
    // is derived from it at the end.
    bin_copies_[at(bin.bin_type_id)] += copies;
    cost_ += static_cast<double>(copies) * bin_type.cost;
    bin_length_ += copies * bin_type.length;
    number_of_bins_ += copies;

    bin.length = 0;
    bin.weight = 0;
    bin.resource_usage.assign(bin_type.resources.size(), 0.0);
    // Copies of each item type already packed in this bin, which select the consumption of the
    // next copy.
    std::vector<ItemCount> copies_in_bin(at(instance.number_of_item_types()), 0);
    const double tolerance = instance.weight_tolerance();

    for (std::size_t k = 0; k < bin.items.size(); ++k) {
        SolutionItem& item = bin.items[k];
        const ItemTypeId item_type_id = item.item_type_id;
        const ItemType& item_type = instance.item_type(item_type_id);
        const Length length_before = bin.length;

        // The first item starts at 0 whatever its nesting; later ones slide back into the item
        // before. Lengths 10, 8 (nesting 3) and 5 (nesting -2) start at 0, 7 and 17 and end at 10,
        // 15 and 22.
        item.start = k > 0 ? bin.length - item_type.nesting_length : bin.length;
        bin.length = item.start + item_type.length;
        if (bin.length > bin_type.length)
            bin_length_respected_ = false;

        bin.weight += item_type.weight;
        if (bin.weight - bin_type.maximum_weight > tolerance)
            bin_weight_respected_ = false;

        // An eligibility id of -1 means the item goes into any bin type.
        if (item_type.eligibility_id != -1
            && std::find(bin_type.eligibility_ids.begin(), bin_type.eligibility_ids.end(), item_type.eligibility_id)
                   == bin_type.eligibility_ids.end())
            eligibility_respected_ = false;

        // The consumption lists may stop before this bin type's id; the item then uses none of its
        // resources.
        if (at(bin.bin_type_id) < item_type.resource_consumptions.size()) {
            for (const ResourceConsumptionIndex& entry : item_type.resource_consumptions[at(bin.bin_type_id)]) {
                const Resource& resource = bin_type.resources[at(entry.resource_id)];
                const double consumption = rectangle::detail::consumption(
                    resource.consumptions[at(entry.consumption_pos)].schedule, copies_in_bin[at(item_type_id)]);
                double& usage = bin.resource_usage[at(entry.resource_id)];
                // The earlier usage shows whether this item is the one that crosses the capacity.
                // With capacity 3, going from 2 to 4 brings the penalty, and going on from 4 to 5
                // does not.
                const double old_usage = usage;
                usage += consumption;
                if (usage > resource.capacity) {
                    if (!resource.penalize)
                        resources_respected_ = false;
                    else if (old_usage <= resource.capacity)
                        profit_ -= resource.penalty;
                }
            }
        }
        // Raised after the resource loop, so that the first copy looks up its consumption with 0
        // copies before it.
        ++copies_in_bin[at(item_type_id)];

        if (k == 0) {
            bin.maximum_stackability = item_type.maximum_stackability;
            bin.remaining_weight = item_type.maximum_weight_after;
        } else {
            bin.maximum_stackability = std::min(bin.maximum_stackability, item_type.maximum_stackability);
            // Each item uses up what the earlier ones allow and may set a tighter limit itself. If
            // 10 is left and the item weighs 4 and allows 8, min(8, 6) leaves 6; a next item of 7
            // brings it below zero.
            bin.remaining_weight = std::min(item_type.maximum_weight_after, bin.remaining_weight - item_type.weight);
        }
        // k + 1 items are stacked so far, and the strictest item among them sets the limit.
        if (static_cast<std::int64_t>(k) + 1 > bin.maximum_stackability)
            maximum_stackability_respected_ = false;
        if (0 - bin.remaining_weight > tolerance)
            maximum_weight_after_respected_ = false;

        number_of_items_ += copies;
        ItemCount& packed = item_copies_[at(item_type_id)];
        const ItemCount before = packed;
        // Saturates: past the copies the flag below is false anyway.
        packed = static_cast<ItemCount>(
            std::min<std::int64_t>(std::numeric_limits<ItemCount>::max(), std::int64_t{packed} + copies));
        if (packed > item_type.copies)
            item_copies_respected_ = false;
        // Fires only on the step that crosses the minimum. With a minimum of 3, going from 2 to 4
        // copies counts the type off, and later copies do not count it again.
        if (before < item_type.copies_min && packed >= item_type.copies_min)
            --item_types_below_minimum_;

        item_length_ += copies * item_type.length;
        // The growth of the bin is the item's length less its nesting, so these sums match the
        // bin's filled length.
        item_nested_length_ += copies * (bin.length - length_before);
        profit_ += static_cast<double>(copies) * item_type.profit;
    }
    // Only the last copy gives up its free end: 3 copies of length 10 filled to 7 add 30 - 10 + 7
    // = 27. An empty bin changes nothing here, but its length is counted once a later bin holds
    // items.
    if (!bin.items.empty())
        used_length_ = bin_length_ - bin_type.length + bin.length;

    // While SolutionBuilder::build runs, all bins are already listed but not yet counted. Judging
    // the order before the last one could clear the flag for good on partial counts.
    if (instance.objective() == Objective::BinPacking && bin_pos == number_of_different_bins() - 1)
        update_usage_order();

    // The callback sees this bin in the totals and flags, but feasible() still gives the previous
    // result. Its verdict replaces the one before.
    FeasibilityCallbackResult verdict = instance.feasibility_callback()(*this);
    callback_feasible_ = verdict.feasible;
    callback_notes_ = std::move(verdict.notes);

    // Can turn from false to true as bins are added, since missing minimum copies may still
    // arrive.
    feasible_ = bin_length_respected_ && bin_weight_respected_ && maximum_stackability_respected_
                && maximum_weight_after_respected_ && item_copies_respected_ && resources_respected_
                && eligibility_respected_ && callback_feasible_ && item_types_below_minimum_ == 0;
}

void Solution::update_usage_order()
{
    // The highest bin type in use may be partly used, but each lower one needs exactly its number
    // of copies. With 2 and 3 available, using 2 and 1 passes, while 1 and 1 clears the flag.
    // Without bins, last_used stays -1 and nothing is checked.
    BinTypeId last_used = -1;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance().number_of_bin_types(); ++bin_type_id)
        if (bin_copies_[at(bin_type_id)] >= 1)
            last_used = bin_type_id;
    for (BinTypeId bin_type_id = 0; bin_type_id < last_used; ++bin_type_id)
        if (bin_copies_[at(bin_type_id)] != instance().bin_type(bin_type_id).copies)
            bin_type_usage_order_respected_ = false;
}

bool Solution::operator<(const Solution& solution) const
{
    // Must come first: an infeasible solution is never better, not even than another infeasible
    // one.
    if (!solution.feasible())
        return false;
    // A feasible solution beats an infeasible one whatever their objective values.
    if (!feasible())
        return true;
    switch (instance().objective()) {
    case Objective::BinPacking:
        return solution.number_of_bins() < number_of_bins();
    case Objective::BinPackingWithLeftovers:
        // Compares used length not covered by items, with full item lengths: 27 - 24 = 3 beats 30
        // - 24 = 6.
        return solution.used_length() - solution.item_length() < used_length() - item_length();
    case Objective::Knapsack:
    case Objective::Feasibility:
        return strictly_greater(solution.profit(), profit());
    case Objective::VariableSizedBinPacking:
        // This solution costs more than the other beyond the tolerance, scaled by the cheaper.
        return strictly_lesser(cost(), solution.cost());
    default:
        break;
    }
    std::ostringstream name;
    name << instance().objective();
    throw_logic_error(__PRETTY_FUNCTION__,
                      "solution onedimensional::Solution does not support objective \"" + name.str() + "\"");
}

double Solution::waste_percentage() const
{
    // The casts come before the division, so waste 6 of 24 gives 0.25 and not 0.
    return used_length_ == 0 ? 0.0 : static_cast<double>(waste()) / static_cast<double>(used_length_);
}

double Solution::full_waste_percentage() const
{
    return bin_length_ == 0 ? 0.0 : static_cast<double>(full_waste()) / static_cast<double>(bin_length_);
}

}  // namespace packing::onedimensional
