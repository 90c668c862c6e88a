/*
 * Answers the questions about an instance that take more than returning a stored field: which item
 * types fit where, and which constraints are present. The answers are worked out on demand from
 * the item and bin types and nothing is cached, which keeps these const methods free of writes to
 * the instance.
 */
#include "rectangle/instance/instance.hpp"

#include <algorithm>
#include <limits>

namespace packing::rectangle {

FeasibilityCallbackResult default_feasibility_callback(const Solution&)
{
    return {};
}

bool Instance::checks_group_axles(GroupId group_id) const
{
    const auto position = static_cast<std::size_t>(group_id);
    // The size test must come first, as it guards the lookup. With flags {true, false}, group 1
    // gives false and group 2, which has no flag, gives true.
    return position >= group_axle_checks_.size() || group_axle_checks_[position];
}

bool Instance::item_type_fits_bin_type(ItemTypeId item_type_id, BinTypeId bin_type_id) const
{
    const ItemType& item = item_type(item_type_id);
    const BinType& bin = bin_type(bin_type_id);
    // A 6 × 3 item in a 4 × 8 bin fails as it is (6 > 4) but fits turned (3 <= 4 and 6 <= 8),
    // unless it is oriented. Defects and fixed items are not considered.
    const bool fits = (item.rect.x <= bin.rect.x && item.rect.y <= bin.rect.y)
                      || (!item.oriented && item.rect.y <= bin.rect.x && item.rect.x <= bin.rect.y);
    if (!fits)
        return false;
    // The build fills BinType::item_type_ids with this same eligibility rule, so the two must
    // change together.
    return item.eligibility_id == -1
           || std::find(bin.eligibility_ids.begin(), bin.eligibility_ids.end(), item.eligibility_id)
                  != bin.eligibility_ids.end();
}

bool Instance::item_type_fits_some_bin(ItemTypeId item_type_id) const
{
    for (BinTypeId bin_type_id = 0; bin_type_id < number_of_bin_types(); ++bin_type_id)
        if (item_type_fits_bin_type(item_type_id, bin_type_id))
            return true;
    return false;
}

bool Instance::all_item_types_oriented() const
{
    // Also true for an instance without item types.
    return std::all_of(item_types_.begin(), item_types_.end(), [](const ItemType& item) { return item.oriented; });
}

bool Instance::single_bin_type_has_resources() const
{
    // Several bin types give false even if each of them has resources.
    return bin_types_.size() == 1 && !bin_types_.front().resources.empty();
}

bool Instance::single_bin_type_has_weight_constraint() const
{
    if (bin_types_.size() != 1 || bin_types_.front().maximum_weight == std::numeric_limits<double>::infinity())
        return false;
    // Written as "not equal to 0" so that a NaN weight counts as a weight.
    return std::any_of(item_types_.begin(), item_types_.end(), [](const ItemType& item) { return !(item.weight == 0); });
}

const std::vector<ResourceConsumptionIndex>& Instance::resource_consumptions(ItemTypeId item_type_id,
                                                                            BinTypeId bin_type_id) const
{
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<ResourceConsumptionIndex> kNone;
    const auto& per_bin_type = item_type(item_type_id).bin_type_consumptions;
    const auto position = static_cast<std::size_t>(bin_type_id);
    // The build sizes the per-bin-type vector only when it records a consumption, so an item type
    // that consumes nothing has an empty one and must not be indexed.
    return position < per_bin_type.size() ? per_bin_type[position] : kNone;
}

}  // namespace packing::rectangle
