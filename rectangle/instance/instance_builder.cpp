/*
 * Collects bin and item types into the instance under construction, handing out each type's
 * position in its vector as its id. Setters that take an id first test it and then any range rule
 * on the value, and store only afterwards, so later code can index without testing again. The
 * overloads that take a source instance replay a type through these same setters and record where
 * it landed in an id map. Copying an item type reads the bin map to decide which resource
 * consumptions to bring along, so the bin types it depends on must be copied before it.
 */
#include "rectangle/instance/instance_builder.hpp"

#include "rectangle/detail/checked_arithmetic.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>

namespace packing::rectangle {

void InstanceBuilder::check_bin_type_id(const char* signature, BinTypeId bin_type_id) const
{
    // The accessor `bin_type` casts the id to an unsigned index and does no bounds test of its
    // own, so this test has to come first: a -1 would turn into a huge index. With 3 bin types,
    // ids 0 to 2 pass. The caller hands in its own signature so that the error names the operation
    // that was called, not this helper.
    if (bin_type_id < 0 || bin_type_id >= instance_.number_of_bin_types())
        throw_invalid_argument(signature, fmt::format("invalid 'bin_type_id'; bin_type_id: {}; "
                                                      "instance_.bin_types_.size(): {}.",
                                                      bin_type_id, instance_.bin_types_.size()));
}

void InstanceBuilder::check_item_type_id(const char* signature, ItemTypeId item_type_id) const
{
    if (item_type_id < 0 || item_type_id >= instance_.number_of_item_types())
        throw_invalid_argument(signature, fmt::format("invalid 'item_type_id'; item_type_id: {}; "
                                                      "instance_.item_types_.size(): {}.",
                                                      item_type_id, instance_.item_types_.size()));
}

BinTypeId InstanceBuilder::add_bin_type(Length x, Length y)
{
    // Both sides are tested before anything is appended, so a refused call uses up no id.
    if (x <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("bin 'x' must be > 0; x: {}.", x));
    if (y <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("bin 'y' must be > 0; y: {}.", y));
    BinType bin_type;
    bin_type.rect = {x, y};
    // The area is the starting cost, so a 4 x 3 bin costs 12 until `set_bin_type_cost` replaces
    // it.
    bin_type.cost = detail::area_as_double(x, y);
    instance_.bin_types_.push_back(std::move(bin_type));
    return instance_.number_of_bin_types() - 1;
}

void InstanceBuilder::set_bin_type_rect(BinTypeId bin_type_id, Length x, Length y)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    if (x <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("bin 'x' must be > 0; x: {}.", x));
    if (y <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("bin 'y' must be > 0; y: {}.", y));
    // Only the rectangle changes. A cost taken from the earlier area stays: a 4 x 3 bin resized to
    // 10 x 3 keeps cost 12 until `set_bin_type_cost` is called with -1.
    bin_type(bin_type_id).rect = {x, y};
}

void InstanceBuilder::set_bin_type_cost(BinTypeId bin_type_id, Cost cost)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    // Written as `!(cost > 0)` rather than `cost <= 0` so that NaN is refused too, since every
    // ordered comparison with NaN is false.
    if (!(cost > 0) && cost != -1)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("bin 'cost' must be > 0 (or == -1); cost: {:.6f}.", cost));
    BinType& bin = bin_type(bin_type_id);
    // The -1 is replaced at once by the area of the current rectangle and is not stored, so a
    // later resize does not carry over to the cost.
    bin.cost = cost == -1 ? detail::area_as_double(bin.rect.x, bin.rect.y) : cost;
}

void InstanceBuilder::set_bin_type_copies(BinTypeId bin_type_id, BinCount copies)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    BinType& bin = bin_type(bin_type_id);
    // -1 skips both tests, because an unlimited count satisfies any minimum, whereas comparing -1
    // numerically would refuse it.
    if (copies != -1) {
        if (copies <= 0)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("bin 'copies' must be > 0 (or == -1); copies: {}.", copies));
        // The order of calls matters when both counts move. To go from 5 copies with a minimum of
        // 4 down to 2 and 2, lower the minimum first, as 2 < 4 is refused here.
        if (copies < bin.copies_min)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("bin 'copies_min' must be <= 'copies'; copies: {}; copies_min: {}.",
                                               copies, bin.copies_min));
    }
    bin.copies = copies;
}

void InstanceBuilder::set_bin_type_copies_min(BinTypeId bin_type_id, BinCount copies_min)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    BinType& bin = bin_type(bin_type_id);
    if (copies_min < 0)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("bin 'copies_min' must be >= 0; copies_min: {}.", copies_min));
    // The same rule seen from the other side: to raise both counts, raise `copies` first.
    // Unlimited copies are exempt, as -1 would otherwise be less than any minimum.
    if (bin.copies != -1 && bin.copies < copies_min)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("bin 'copies_min' must be <= 'copies'; copies: {}; copies_min: {}.",
                                           bin.copies, copies_min));
    bin.copies_min = copies_min;
}

void InstanceBuilder::set_bin_type_maximum_weight(BinTypeId bin_type_id, Weight maximum_weight)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    bin_type(bin_type_id).maximum_weight = maximum_weight;
}

void InstanceBuilder::set_bin_type_semi_trailer_truck_parameters(BinTypeId bin_type_id,
                                                                 const SemiTrailerTruckData& data)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    bin_type(bin_type_id).semi_trailer_truck_data = data;
}

void InstanceBuilder::add_bin_type_eligibility(BinTypeId bin_type_id, EligibilityId eligibility_id)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    bin_type(bin_type_id).eligibility_ids.push_back(eligibility_id);
}

DefectId InstanceBuilder::add_defect(BinTypeId bin_type_id, Length x, Length y, Length width, Length height)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    auto& defects = bin_type(bin_type_id).defects;
    // Defect ids count per bin type, so the first defect added to each bin type gets id 0. The
    // entry also stores its bin type id, which tells equal defect ids apart.
    defects.push_back({bin_type_id, {x, y}, {width, height}});
    return static_cast<DefectId>(defects.size() - 1);
}

ResourceId InstanceBuilder::add_bin_type_resource(BinTypeId bin_type_id, double capacity, bool penalize,
                                                  double penalty)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    auto& resources = bin_type(bin_type_id).resources;
    // A resource starts without consumptions; `add_resource_consumption` appends them. Its id is
    // its position within this bin type and means nothing for another one.
    resources.push_back({capacity, {}, penalize, penalty});
    return static_cast<ResourceId>(resources.size() - 1);
}

void InstanceBuilder::add_resource_consumption(BinTypeId bin_type_id, ResourceId resource_id,
                                               ItemTypeId item_type_id, const std::vector<double>& schedule)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    auto& resources = bin_type(bin_type_id).resources;
    // The consumption is stored inside the resource, so the resource must already exist, unlike
    // the item type, which is only recorded by id.
    if (resource_id < 0 || resource_id >= static_cast<ResourceId>(resources.size()))
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'resource_id'; resource_id: {}; bin_type.resources.size(): {}.",
                                           resource_id, resources.size()));
    resources[static_cast<std::size_t>(resource_id)].consumptions.push_back({item_type_id, schedule});
}

ItemTypeId InstanceBuilder::add_item_type(Length x, Length y, bool oriented)
{
    if (x <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("item 'x' must be > 0; x: {}.", x));
    if (y <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("item 'y' must be > 0; y: {}.", y));
    ItemType item_type;
    item_type.rect = {x, y};
    // As with bins, the area is the default value: a 5 x 2 item has profit 10 until
    // `set_item_type_profit` overrides it.
    item_type.profit = detail::area_as_double(x, y);
    item_type.oriented = oriented;
    instance_.item_types_.push_back(std::move(item_type));
    return instance_.number_of_item_types() - 1;
}

void InstanceBuilder::set_item_type_profit(ItemTypeId item_type_id, Profit profit)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).profit = profit;
}

void InstanceBuilder::set_item_type_copies(ItemTypeId item_type_id, ItemCount copies)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    // Zero copies are refused, so an item type that is not wanted must be left out rather than set
    // to 0. The count is not compared with `copies_min` here, so the two item setters can be
    // called in either order.
    if (copies != -1 && copies <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("item 'copies' must be > 0 (or == -1); copies: {}.", copies));
    item_type(item_type_id).copies = copies;
}

void InstanceBuilder::set_item_type_copies_min(ItemTypeId item_type_id, ItemCount copies_min)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    // -1 is let through as the marker that `build` resolves, and 0 is a real minimum meaning that
    // no copy is required.
    if (copies_min < -1)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("item 'copies_min' must be >= -1; copies_min: {}.", copies_min));
    item_type(item_type_id).copies_min = copies_min;
}

void InstanceBuilder::set_item_type_group(ItemTypeId item_type_id, GroupId group_id)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    if (group_id < 0)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("item 'group_id' must be >= 0; group_id: {}.", group_id));
    item_type(item_type_id).group_id = group_id;
}

void InstanceBuilder::set_item_type_weight(ItemTypeId item_type_id, Weight weight)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).weight = weight;
}

void InstanceBuilder::set_item_type_eligibility(ItemTypeId item_type_id, EligibilityId eligibility_id)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).eligibility_id = eligibility_id;
}

void InstanceBuilder::copy_settings(const Instance& source)
{
    // Each call overwrites the setting held here, so a value meant to differ from the source has
    // to be set after this copy.
    set_unloading_constraint(source.unloading_constraint());
    set_leftover_mode(source.leftover_mode());
    set_group_axle_checks(source.group_axle_checks());
    set_weight_tolerance(source.weight_tolerance());
}

BinTypeId InstanceBuilder::add_bin_type(const Instance& source, BinTypeId source_bin_type_id)
{
    const BinType& source_bin = source.bin_type(source_bin_type_id);
    const BinTypeId bin_type_id = add_bin_type(source_bin.rect.x, source_bin.rect.y);
    const auto map_position = static_cast<std::size_t>(source_bin_type_id);
    // The map grows only as far as the largest source id copied, with -1 in the gaps. Copying
    // source bin type 3 and then 1 gives {-1, -1, -1, 0} and then {-1, 1, -1, 0}.
    if (bin_type_id_map_.size() <= map_position)
        bin_type_id_map_.resize(map_position + 1, -1);
    // Copying the same source type again makes a second bin type and points the map at the newest
    // one, which is then the one that receives consumptions from later item copies.
    bin_type_id_map_[map_position] = bin_type_id;

    set_bin_type_cost(bin_type_id, source_bin.cost);
    // Copies go before the minimum, because `set_bin_type_copies_min` tests against the copies
    // already stored. A source with 5 copies and a minimum of 3 is then tested as 3 against 5, not
    // against the new bin type's default.
    set_bin_type_copies(bin_type_id, source_bin.copies);
    set_bin_type_copies_min(bin_type_id, source_bin.copies_min);
    set_bin_type_maximum_weight(bin_type_id, source_bin.maximum_weight);
    set_bin_type_semi_trailer_truck_parameters(bin_type_id, source_bin.semi_trailer_truck_data);
    for (const EligibilityId eligibility_id : source_bin.eligibility_ids)
        add_bin_type_eligibility(bin_type_id, eligibility_id);
    // Defects are appended in source order, so each keeps its source id within the new bin type.
    for (const Defect& defect : source_bin.defects)
        add_defect(bin_type_id, defect.pos.x, defect.pos.y, defect.rect.x, defect.rect.y);
    // The consumptions come with the item types that are copied afterwards.
    for (const BinTypeResource& resource : source_bin.resources)
        add_bin_type_resource(bin_type_id, resource.capacity, resource.penalize, resource.penalty);
    return bin_type_id;
}

ItemTypeId InstanceBuilder::add_item_type(const Instance& source, ItemTypeId source_item_type_id)
{
    const ItemType& source_item = source.item_type(source_item_type_id);
    const ItemTypeId item_type_id = add_item_type(source_item.rect.x, source_item.rect.y, source_item.oriented);
    const auto map_position = static_cast<std::size_t>(source_item_type_id);
    // Same scheme as the bin type map: gaps hold -1, and a repeated copy replaces the entry.
    if (item_type_id_map_.size() <= map_position)
        item_type_id_map_.resize(map_position + 1, -1);
    item_type_id_map_[map_position] = item_type_id;

    // copies_min is left for `build` to resolve for this instance's objective.
    set_item_type_profit(item_type_id, source_item.profit);
    set_item_type_copies(item_type_id, source_item.copies);
    set_item_type_group(item_type_id, source_item.group_id);
    set_item_type_weight(item_type_id, source_item.weight);
    set_item_type_eligibility(item_type_id, source_item.eligibility_id);

    for (BinTypeId source_bin_type_id = 0; source_bin_type_id < source.number_of_bin_types(); ++source_bin_type_id) {
        const auto map_entry = static_cast<std::size_t>(source_bin_type_id);
        // A bin type can be missing in two ways. If only source bin type 2 of 5 was copied, the
        // map is {-1, -1, 0}: ids 0 and 1 are skipped by their -1, while 3 and 4 lie past its end.
        if (map_entry >= bin_type_id_map_.size() || bin_type_id_map_[map_entry] == -1)
            continue;
        const BinType& source_bin = source.bin_type(source_bin_type_id);
        // The source's index names the resource and the position of the consumption within it,
        // which spares a search through all consumptions for those of this item type.
        for (const ResourceConsumptionIndex& entry :
             source.resource_consumptions(source_item_type_id, source_bin_type_id)) {
            const BinTypeResource& resource = source_bin.resources[static_cast<std::size_t>(entry.resource_id)];
            // The bin and item ids are translated, but the resource id is passed on as it is,
            // since bin type copying adds resources in source order. If source bin type 2 became 0
            // and source item type 7 became 0, a consumption of resource 1 is added for bin type
            // 0, resource 1, item type 0. Reordering or filtering resources during the bin copy
            // would break this.
            add_resource_consumption(bin_type_id_map_[map_entry], entry.resource_id, item_type_id,
                                     resource.consumptions[static_cast<std::size_t>(entry.consumption_pos)].schedule);
        }
    }
    return item_type_id;
}

}  // namespace packing::rectangle
