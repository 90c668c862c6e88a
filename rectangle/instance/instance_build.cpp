/*
 * Turns the data gathered by the builder into a finished Instance. The build resolves unlimited
 * copies, checks limits and consistency, derives totals and fills the lookup tables, each step
 * working on the same `instance_` and relying on what earlier steps left there. Sums of areas,
 * widths and heights go through checked 64-bit arithmetic, and input that breaks a rule is
 * reported with the ids and values involved. The finished instance is then moved out and the
 * builder starts again from an empty one.
 */
#include "rectangle/detail/checked_arithmetic.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/opttools/indexed_set.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace packing::rectangle {

using detail::checked_add;
using detail::checked_multiply;

namespace {

// Sum of `count` × `value` into `total`; false when the result leaves the 64-bit range.
bool accumulate_product(std::int64_t& total, std::int64_t count, std::int64_t value)
{
    const auto product = checked_multiply(count, value);
    // An overflowing product also leaves `sum` empty, so one test covers both operations and
    // `total` changes only on success.
    const auto sum = product ? checked_add(total, *product) : std::nullopt;
    if (!sum)
        return false;
    total = *sum;
    return true;
}

}  // namespace

// The order of the steps matters. Item copies must be resolved before they are summed, unlimited
// bin copies take their number from the item total, the open dimension check needs the list of
// bins, and fixed items are counted with the final bin copies.
Instance InstanceBuilder::build()
{
    resolve_item_types_unlimited_copies();
    // The helpers receive the signature of build(), so the errors they raise are reported under
    // the method the caller used.
    complete_item_types(__PRETTY_FUNCTION__);
    complete_bin_types(__PRETTY_FUNCTION__);
    index_eligible_item_types(__PRETTY_FUNCTION__);
    index_resource_consumptions(__PRETTY_FUNCTION__);
    build_groups(__PRETTY_FUNCTION__);
    check_open_dimension(__PRETTY_FUNCTION__);
    count_fixed_items(__PRETTY_FUNCTION__);

    Instance instance = std::move(instance_);
    // A moved-from instance has unspecified content; a fresh one gives the next build default
    // settings and totals that start at 0.
    instance_ = Instance();
    // The id maps go together with the types, so that no mapping from this instance carries over
    // into the next.
    bin_type_id_map_.clear();
    item_type_id_map_.clear();
    return instance;
}

// Replaces a copies value of -1 by the number of copies whose total area is enough to cover all
// bins. More could not be packed without overlap, so the knapsack loses nothing by the limit.
void InstanceBuilder::resolve_item_types_unlimited_copies()
{
    // The area of the bins is summed once, at the first item type with unlimited copies. An
    // instance without such a type skips the loop and the refusals inside it.
    bool capacity_known = false;
    Area capacity_area = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        ItemType& item = item_type(item_type_id);
        if (item.copies != -1)
            continue;
        // The other objectives pack every copy, so an unlimited number has no meaning for them.
        if (instance_.objective_ != Objective::Knapsack)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has unlimited copies ('copies' == -1), which is only "
                                               "allowed with the 'Knapsack' objective.",
                                               item_type_id));
        const auto item_area = checked_multiply(item.rect.x, item.rect.y);
        if (!item_area)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has an area that exceeds the 64-bit range; x: {}; y: {}.",
                                               item_type_id, item.rect.x, item.rect.y));
        // The area is the divisor below, so it must be positive.
        if (*item_area <= 0)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has unlimited copies ('copies' == -1) and an area of 0.",
                                               item_type_id));
        if (!capacity_known) {
            for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
                const BinType& bin = bin_type(bin_type_id);
                // Unlimited bins later get one bin per item, and unlimited items get their number
                // from the bins; with both unlimited, neither could be resolved.
                if (bin.copies == -1)
                    throw_invalid_argument(__PRETTY_FUNCTION__,
                                           fmt::format("item type {} has unlimited copies ('copies' == -1), which is "
                                                       "not allowed if bin type {} has unlimited copies too.",
                                                       item_type_id, bin_type_id));
                const auto bin_area = checked_multiply(bin.rect.x, bin.rect.y);
                if (!bin_area || !accumulate_product(capacity_area, bin.copies, *bin_area))
                    throw_invalid_argument(__PRETTY_FUNCTION__,
                                           fmt::format("the total area of the bins exceeds the 64-bit range at bin "
                                                       "type {}.",
                                                       bin_type_id));
            }
            capacity_known = true;
        }
        // The fewest copies whose total area reaches the bins' area.
        const std::int64_t copies = (capacity_area - 1) / *item_area + 1;
        // With bins of area 100 in total and an item of area 30, copies is (100 - 1) / 30 + 1 = 4,
        // as 3 copies cover only 90; an area of 25 also gives 99 / 25 + 1 = 4, not 5. The limit is
        // tested on the 64-bit value, before the cast to ItemCount could cut it.
        if (copies > kMaxNumberOfItems)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("item type {} has unlimited copies ('copies' == -1) that resolve to {} "
                                               "copies; at most {} items are allowed.",
                                               item_type_id, copies, kMaxNumberOfItems));
        item.copies = static_cast<ItemCount>(copies);
    }
}

// Settles the minimum copies of each item type and adds the type to the totals. Copies must no
// longer be -1 here, or they would lower the sums.
void InstanceBuilder::complete_item_types(std::string_view signature)
{
    const bool knapsack = instance_.objective_ == Objective::Knapsack;
    std::int64_t number_of_items = 0;
    // Starting from the largest Length lets the first item type set both values; an instance
    // without item types keeps that maximum.
    instance_.smallest_item_height_ = std::numeric_limits<Length>::max();
    instance_.smallest_item_width_ = std::numeric_limits<Length>::max();
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        ItemType& item = item_type(item_type_id);
        // -1 stands for a minimum that was not given. For 5 copies it becomes 0 in a knapsack,
        // where items may be left out, and 5 under the other objectives.
        if (item.copies_min == -1)
            item.copies_min = knapsack ? 0 : item.copies;
        if (item.copies < item.copies_min)
            throw_invalid_argument(signature,
                                   fmt::format("item type {} has 'copies_min' ({}) > 'copies' ({}).", item_type_id,
                                               item.copies_min, item.copies));
        // Outside the knapsack every copy is mandatory, so 5 copies with an explicit minimum of 3
        // are refused rather than silently raised.
        if (!knapsack && item.copies_min != item.copies)
            throw_invalid_argument(signature,
                                   fmt::format("item type {} has 'copies_min' ({}) != 'copies' ({}), which is only "
                                               "allowed with the 'Knapsack' objective.",
                                               item_type_id, item.copies_min, item.copies));

        // Summed in 64 bits and compared after each type, so the total is known to be within the
        // limit before it is stored as an ItemCount.
        number_of_items += item.copies;
        if (number_of_items > kMaxNumberOfItems)
            throw_invalid_argument(signature,
                                   fmt::format("item type {} brings the number of items to {}; at most {} items are "
                                               "allowed.",
                                               item_type_id, number_of_items, kMaxNumberOfItems));
        // The area of one item is checked on its own first, then its product with the copies and
        // the running sum. Width and height get the same treatment because long thin items can
        // have large side totals.
        const auto item_area = checked_multiply(item.rect.x, item.rect.y);
        if (!item_area || !accumulate_product(instance_.total_item_area_, item.copies, *item_area)
            || !accumulate_product(instance_.total_item_width_, item.copies, item.rect.x)
            || !accumulate_product(instance_.total_item_height_, item.copies, item.rect.y))
            throw_invalid_argument(signature,
                                   fmt::format("item type {} brings the total item area, width or height beyond the "
                                               "64-bit range; x: {}; y: {}; copies: {}.",
                                               item_type_id, item.rect.x, item.rect.y, item.copies));
        instance_.number_of_items_ = static_cast<ItemCount>(number_of_items);
        instance_.total_item_profit_ += item.copies * item.profit;
        instance_.total_item_weight_ += item.copies * item.weight;
        instance_.largest_item_profit_ = std::max(instance_.largest_item_profit_, item.profit);
        instance_.largest_item_copies_ = std::max(instance_.largest_item_copies_, item.copies);
        instance_.smallest_item_width_ = std::min(instance_.smallest_item_width_, item.rect.x);
        instance_.smallest_item_height_ = std::min(instance_.smallest_item_height_, item.rect.y);
        // An item that may turn can offer either side in either direction: a 6 × 3 one brings both
        // minima down to 3, while an oriented one counts as width 6 and height 3.
        if (!item.oriented) {
            instance_.smallest_item_width_ = std::min(instance_.smallest_item_width_, item.rect.y);
            instance_.smallest_item_height_ = std::min(instance_.smallest_item_height_, item.rect.x);
        }
    }
}

// Settles the copies of each bin type, lists its bins one by one and adds it to the totals. It
// reads `number_of_items_`, so the item types must be complete.
void InstanceBuilder::complete_bin_types(std::string_view signature)
{
    double largest_weight = 0;
    // Infinite limits are left out, as they would make the weight tolerance derived from the
    // largest weight infinite too.
    const auto raise_largest_weight = [&largest_weight](double weight) {
        if (std::isfinite(weight))
            largest_weight = std::max(largest_weight, weight);
    };
    Area running_area = 0;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        BinType& bin = bin_type(bin_type_id);
        bin.semi_trailer_truck_data.check();
        // One bin per item is the most a packing can need without empty bins: 7 items turn
        // unlimited copies into 7.
        if (bin.copies == -1)
            bin.copies = instance_.number_of_items_;

        // Counted before anything is allocated for these bins.
        if (bin.copies > kMaxNumberOfBins - instance_.number_of_bins())
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} has {} copies, which brings the number of bins beyond {}.",
                                               bin_type_id, bin.copies, kMaxNumberOfBins));
        // Checking the area here is what allows BinType::area() to multiply without a check after
        // the build.
        const auto bin_area = checked_multiply(bin.rect.x, bin.rect.y);
        if (!bin_area || !accumulate_product(instance_.total_bin_area_, bin.copies, *bin_area)
            || !accumulate_product(instance_.total_bin_width_, bin.copies, bin.rect.x)
            || !accumulate_product(instance_.total_bin_height_, bin.copies, bin.rect.y))
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} brings the total bin area, width or height beyond the "
                                               "64-bit range; x: {}; y: {}; copies: {}.",
                                               bin_type_id, bin.rect.x, bin.rect.y, bin.copies));
        // No bins weigh nothing, even without a weight limit (0 × infinity would be NaN).
        if (bin.copies > 0)
            instance_.total_bin_weight_ += static_cast<double>(bin.copies) * bin.maximum_weight;

        const auto copies = static_cast<std::size_t>(bin.copies);
        // Appending type after type keeps bins of the same type together and in type order. A type
        // with 0 copies adds no entry.
        instance_.bin_type_ids_.insert(instance_.bin_type_ids_.end(), copies, bin_type_id);
        for (std::size_t copy = 0; copy < copies; ++copy) {
            // Stored before the bin's own area is added, so each entry covers only the bins in
            // front of it. Two bins of area 80 followed by one of area 50 give 0, 80 and 160. This
            // vector must grow in step with `bin_type_ids_`, as both are indexed by bin position.
            instance_.previous_bins_area_.push_back(running_area);
            // Needs no overflow check, since the total bin area checked above already includes
            // these copies.
            running_area += *bin_area;
        }

        instance_.largest_bin_cost_ = std::max(instance_.largest_bin_cost_, bin.cost);
        raise_largest_weight(bin.maximum_weight);
        // The axle limits take part in the tolerance only when truck data is defined.
        if (bin.semi_trailer_truck_data.is_defined) {
            raise_largest_weight(bin.semi_trailer_truck_data.middle_axle_maximum_weight);
            raise_largest_weight(bin.semi_trailer_truck_data.rear_axle_maximum_weight);
        }
        // Defects are counted once per bin type, not once per copy: 3 copies of a type with 2
        // defects add 2.
        instance_.number_of_defects_ += static_cast<DefectId>(bin.defects.size());
    }
    // A tolerance taken over from another instance stays as it is.
    if (instance_.weight_tolerance_ == 0)
        instance_.weight_tolerance_ = largest_weight == 0 ? 1e-9 : largest_weight * 1e-9;
}

// Lists for each bin type the item types it accepts. Only eligibility counts here: an item type
// too large for the bin is still listed, and Instance::item_type_fits_bin_type is the test that
// adds the size.
void InstanceBuilder::index_eligible_item_types(std::string_view signature)
{
    // Both counts are widened before the multiplication, so the product is exact when it is
    // compared. The limit bounds the work of the double loop below and the size of the lists it
    // fills.
    const std::int64_t number_of_pairs =
        std::int64_t{instance_.number_of_bin_types()} * std::int64_t{instance_.number_of_item_types()};
    if (number_of_pairs > kMaxNumberOfTypePairs)
        throw_invalid_argument(signature,
                               fmt::format("the instance has {} bin types and {} item types; at most {} (bin type, "
                                           "item type) pairs are allowed.",
                                           instance_.number_of_bin_types(), instance_.number_of_item_types(),
                                           kMaxNumberOfTypePairs));
    for (BinType& bin : instance_.bin_types_) {
        // Rebuilt from nothing, so a bin type that already carries a list does not end up with
        // duplicates.
        bin.item_type_ids.clear();
        // Visiting the ids in increasing order is what makes each list ascending.
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const EligibilityId eligibility_id = item_type(item_type_id).eligibility_id;
            if (eligibility_id == -1
                || std::find(bin.eligibility_ids.begin(), bin.eligibility_ids.end(), eligibility_id)
                       != bin.eligibility_ids.end())
                bin.item_type_ids.push_back(item_type_id);
        }
    }
}

// Inverts the resource data: from consumptions listed per resource of a bin type to, for each item
// type and bin type, the places where it consumes. Instance::resource_consumptions reads the
// result.
void InstanceBuilder::index_resource_consumptions(std::string_view signature)
{
    const ItemTypeId number_of_item_types = instance_.number_of_item_types();
    const auto number_of_bin_types = static_cast<std::size_t>(instance_.number_of_bin_types());
    // Earlier entries must go first, since the loops below only append.
    for (ItemType& item : instance_.item_types_)
        item.bin_type_consumptions.clear();

    opttools::IndexedSet seen(number_of_item_types);
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = bin_type(bin_type_id);
        for (ResourceId resource_id = 0; resource_id < bin.number_of_resources(); ++resource_id) {
            const auto& consumptions = bin.resources[static_cast<std::size_t>(resource_id)].consumptions;
            // Emptied for each resource: an item type may consume several resources, but may
            // appear only once within one.
            seen.clear();
            for (std::size_t position = 0; position < consumptions.size(); ++position) {
                const ItemTypeId item_type_id = consumptions[position].item_type_id;
                // The range test has to precede the set and the item type lookup, which both use
                // the id as an index.
                if (item_type_id < 0 || item_type_id >= number_of_item_types)
                    throw_invalid_argument(signature,
                                           fmt::format("resource {} of bin type {} has a consumption entry for item "
                                                       "type {}, which does not exist; instance_.item_types_.size(): "
                                                       "{}.",
                                                       resource_id, bin_type_id, item_type_id, number_of_item_types));
                if (seen.contains(item_type_id))
                    throw_invalid_argument(signature,
                                           fmt::format("resource {} of bin type {} has more than one consumption "
                                                       "entry for item type {}; 'add_resource_consumption' may only "
                                                       "be called once per (item type, resource) pair.",
                                                       resource_id, bin_type_id, item_type_id));
                // Marked before the empty schedule is skipped, so a second entry is refused even
                // when the first one consumes nothing.
                seen.add(item_type_id);
                if (consumptions[position].schedule.empty())
                    continue;
                auto& per_bin_type = item_type(item_type_id).bin_type_consumptions;
                // Grows the vector at the first schedule that is not empty and changes nothing
                // afterwards. Item types without consumption keep an empty vector, which is read
                // as no consumption for any bin type.
                per_bin_type.resize(number_of_bin_types);
                // The entry holds a position in the resource's consumption list, not a copy of the
                // schedule, so that list must keep its order from here on.
                per_bin_type[static_cast<std::size_t>(bin_type_id)].push_back(
                    {resource_id, static_cast<std::int64_t>(position)});
            }
        }
    }
}

// Collects the item types of each group, indexed by group id. It adds the copies of each type, so
// these must be resolved already.
void InstanceBuilder::build_groups(std::string_view signature)
{
    for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
        const ItemType& item = item_type(item_type_id);
        // The vector of groups is as long as the largest id plus one, so this limit also bounds
        // its memory.
        if (item.group_id >= kMaxNumberOfGroups)
            throw_invalid_argument(signature,
                                   fmt::format("item type {} has 'group_id' {}; group ids must be below {}.",
                                               item_type_id, item.group_id, kMaxNumberOfGroups));
        const auto group_position = static_cast<std::size_t>(item.group_id);
        // Ids may have gaps: with groups 0 and 3 in use, the vector has four entries, and groups 1
        // and 2 have no item types and 0 items.
        if (instance_.groups_.size() <= group_position)
            instance_.groups_.resize(group_position + 1);
        Group& group = instance_.groups_[group_position];
        group.item_type_ids.push_back(item_type_id);
        group.number_of_items += item.copies;
    }
}

// Counts bins, not bin types, so a single type with 2 copies is refused as well. It must follow
// complete_bin_types, which fills the list of bins.
void InstanceBuilder::check_open_dimension(std::string_view signature)
{
    const BinPos number_of_bins = instance_.number_of_bins();
    if (instance_.objective_ == Objective::OpenDimensionX && number_of_bins != 1)
        throw_invalid_argument(signature,
                               fmt::format("the instance has objective OpenDimensionX and contains {} bins; an "
                                           "instance with objective OpenDimensionX must contain exactly one bin.",
                                           number_of_bins));
    if (instance_.objective_ == Objective::OpenDimensionY && number_of_bins != 1)
        throw_invalid_argument(signature,
                               fmt::format("the instance has objective OpenDimensionY and contains {} bins; an "
                                           "instance with objective OpenDimensionY must contain exactly one bin.",
                                           number_of_bins));
}

// Adds to each item type the copies that fixed items already place in the bins.
void InstanceBuilder::count_fixed_items(std::string_view signature)
{
    for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = bin_type(bin_type_id);
        if (bin.fixed_items.empty())
            continue;
        // Every copy of the bin type holds its fixed items, so the count below is right only if
        // all these bins are used.
        if (bin.copies != bin.copies_min)
            throw_invalid_argument(signature,
                                   fmt::format("bin type {} has fixed items but copies_min ({}) != copies ({}); a bin "
                                               "type with fixed items must be mandatory (copies_min == copies).",
                                               bin_type_id, bin.copies_min, bin.copies));
        // Each entry counts once per bin: an item type fixed twice in a bin type with 3 copies
        // gains 6. Bin copies must be resolved by now, as -1 would lower the count.
        for (const FixedItem& fixed_item : bin.fixed_items)
            item_type(fixed_item.item_type_id).number_of_fixed_copies += static_cast<ItemCount>(bin.copies);
    }
}

}  // namespace packing::rectangle
