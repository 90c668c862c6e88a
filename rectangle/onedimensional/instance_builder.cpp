/*
 * Collects bin types, item types, resources and precedences into instance_, checking ids and
 * simple ranges as each value arrives. The add methods return the id that the setters then expect,
 * and rules that span several types are left to build(). Two overloads copy a type from another
 * instance and record how its old id maps to the new one. Bin types should be copied before item
 * types, because an item type's resource consumptions are carried over only to bin types already
 * in the map.
 */
#include "rectangle/onedimensional/instance_builder.hpp"

#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>

namespace packing::onedimensional {
namespace {

// Grows an id map to cover `position`, filling -1.
template <typename Value>
void cover(std::vector<Value>& map, std::size_t position, const Value& empty)
{
    // The map only ever grows: resizing for a lower position would cut off ids stored earlier.
    if (map.size() <= position)
        map.resize(position + 1, empty);
}

}  // namespace

// Rejects negative ids, including the -1 used elsewhere for "none", and ids at or past the end.
// The caller passes its own signature so that the error names the method that was given the bad
// id.
void InstanceBuilder::check_bin_type_id(const char* signature, BinTypeId bin_type_id) const
{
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

// The cost starts out equal to the length, so bins are compared by size until set_bin_type_cost
// says otherwise. Bin types are only appended, so ids handed out earlier stay valid until build()
// resets the builder.
BinTypeId InstanceBuilder::add_bin_type(Length length)
{
    if (length <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("bin 'length' must be > 0; length: {}.", length));
    BinType bin;
    bin.length = length;
    bin.cost = static_cast<double>(length);
    instance_.bin_types_.push_back(std::move(bin));
    return instance_.number_of_bin_types() - 1;
}

void InstanceBuilder::set_bin_type_cost(BinTypeId bin_type_id, Cost cost)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    // Written as !(cost > 0) rather than cost <= 0 so that NaN, for which both comparisons are
    // false, is rejected too. The value -1 asks for the default, the bin's length.
    if (!(cost > 0) && cost != -1)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("bin 'cost' must be > 0 (or == -1); cost: {:.6f}.", cost));
    BinType& bin = bin_type(bin_type_id);
    bin.cost = cost == -1 ? static_cast<double>(bin.length) : cost;
}

// Accepts -1 for unlimited copies, which complete_bin_types later replaces with the number of
// items. Together with set_bin_type_copies_min it keeps copies_min <= copies after each call, so
// the order of calls matters: to go from 2 and 2 to 5 and 5, raise 'copies' first; to go back,
// lower 'copies_min' first.
void InstanceBuilder::set_bin_type_copies(BinTypeId bin_type_id, BinCount copies)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    BinType& bin = bin_type(bin_type_id);
    if (copies != -1) {
        if (copies <= 0)
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("bin 'copies' must be > 0 (or == -1); copies: {}.", copies));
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
    // Unlimited copies are stored as -1, which would look smaller than any minimum, so they are
    // exempt from the comparison.
    if (bin.copies != -1 && copies_min > bin.copies)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("bin 'copies_min' must be <= 'copies'; copies: {}; copies_min: {}.",
                                           bin.copies, copies_min));
    bin.copies_min = copies_min;
}

// The weight is stored without a range check. An infinite value is accepted and is ignored when
// build() derives the weight tolerance.
void InstanceBuilder::set_bin_type_maximum_weight(BinTypeId bin_type_id, Weight maximum_weight)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    bin_type(bin_type_id).maximum_weight = maximum_weight;
}

// A bin type can hold several eligibility ids while an item type has one. Adding the same id twice
// changes nothing in the result, since the build only looks for the first match.
void InstanceBuilder::add_bin_type_eligibility(BinTypeId bin_type_id, EligibilityId eligibility_id)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    bin_type(bin_type_id).eligibility_ids.push_back(eligibility_id);
}

// The returned id counts within this bin type, so two bin types can both have a resource 0. It has
// to be used together with the bin type id.
ResourceId InstanceBuilder::add_bin_type_resource(BinTypeId bin_type_id, double capacity, bool penalize,
                                                  double penalty)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    BinType& bin = bin_type(bin_type_id);
    Resource resource;
    resource.capacity = capacity;
    resource.penalize = penalize;
    resource.penalty = penalty;
    bin.resources.push_back(std::move(resource));
    return bin.number_of_resources() - 1;
}

// Adds the consumption schedule of one item type to one resource of one bin type. A second entry
// for the same item type and resource is accepted here, but makes build() throw.
void InstanceBuilder::add_resource_consumption(BinTypeId bin_type_id, ResourceId resource_id,
                                               ItemTypeId item_type_id, const std::vector<double>& schedule)
{
    check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    BinType& bin = bin_type(bin_type_id);
    if (resource_id < 0 || resource_id >= bin.number_of_resources())
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'resource_id'; resource_id: {}; bin_type.resources.size(): {}.",
                                           resource_id, bin.resources.size()));
    // The build reads the item type through this id, so it must exist already.
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    bin.resources[static_cast<std::size_t>(resource_id)].consumptions.push_back({item_type_id, schedule});
}

// The profit starts out equal to the length, which gives such an item a profit of 1 per unit of
// length.
ItemTypeId InstanceBuilder::add_item_type(Length length)
{
    if (length <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("item 'length' must be > 0; length: {}.", length));
    ItemType item;
    item.length = length;
    item.profit = static_cast<double>(length);
    instance_.item_types_.push_back(std::move(item));
    return instance_.number_of_item_types() - 1;
}

// Changes the length alone. The profit set by add_item_type or set_item_type_profit stays: an item
// added with length 10 and then set to 20 still has profit 10.
void InstanceBuilder::set_item_type_length(ItemTypeId item_type_id, Length length)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    if (length <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("item 'length' must be > 0; length: {}.", length));
    item_type(item_type_id).length = length;
}

void InstanceBuilder::set_item_type_profit(ItemTypeId item_type_id, Profit profit)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).profit = profit;
}

// The value -1 for unlimited copies is accepted here whatever the objective is; build() refuses it
// unless the objective is Knapsack.
void InstanceBuilder::set_item_type_copies(ItemTypeId item_type_id, ItemCount copies)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    if (copies != -1 && copies <= 0)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("item 'copies' must be > 0 (or == -1); copies: {}.", copies));
    item_type(item_type_id).copies = copies;
}

// Unlike the bin counterpart, this does not compare with 'copies', so the two item setters can be
// called in either order and build() checks the pair. The value -1 leaves the choice to build(): 0
// for Knapsack, otherwise equal to 'copies'.
void InstanceBuilder::set_item_type_copies_min(ItemTypeId item_type_id, ItemCount copies_min)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    if (copies_min < -1)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("item 'copies_min' must be >= -1; copies_min: {}.", copies_min));
    item_type(item_type_id).copies_min = copies_min;
}

void InstanceBuilder::set_item_type_weight(ItemTypeId item_type_id, Weight weight)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).weight = weight;
}

// Like the weight, stackability and weight-after setters, this checks the id but stores the value
// as given.
void InstanceBuilder::set_item_type_nesting_length(ItemTypeId item_type_id, Length nesting_length)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).nesting_length = nesting_length;
}

void InstanceBuilder::set_item_type_maximum_stackability(ItemTypeId item_type_id, ItemCount maximum_stackability)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).maximum_stackability = maximum_stackability;
}

void InstanceBuilder::set_item_type_maximum_weight_after(ItemTypeId item_type_id, Weight maximum_weight_after)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).maximum_weight_after = maximum_weight_after;
}

// The value -1 removes the restriction, so the item type is listed for every bin type. Any other
// value must match one of the ids given to add_bin_type_eligibility.
void InstanceBuilder::set_item_type_eligibility(ItemTypeId item_type_id, EligibilityId eligibility_id)
{
    check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    item_type(item_type_id).eligibility_id = eligibility_id;
}

// Stores the pair once and records its position in both item types, so it can be found from either
// side. The third precedence, for example, is stored at position 2 and that 2 is added to both
// lists. Removing or reordering entries in precedences_ would make these positions point at the
// wrong pair. Both ids are checked before anything is written, so a bad id leaves no half-recorded
// precedence.
void InstanceBuilder::add_item_type_precedence(ItemTypeId dominated_item_type_id, ItemTypeId dominating_item_type_id)
{
    const ItemTypeId count = instance_.number_of_item_types();
    if (dominated_item_type_id < 0 || dominated_item_type_id >= count)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'dominated_item_type_id'; dominated_item_type_id: {}; "
                                           "instance_.item_types_.size(): {}.",
                                           dominated_item_type_id, count));
    if (dominating_item_type_id < 0 || dominating_item_type_id >= count)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'dominating_item_type_id'; dominating_item_type_id: {}; "
                                           "instance_.item_types_.size(): {}.",
                                           dominating_item_type_id, count));
    const auto position = static_cast<std::int64_t>(instance_.precedences_.size());
    instance_.precedences_.push_back({dominated_item_type_id, dominating_item_type_id});
    item_type(dominated_item_type_id).precedences_as_first.push_back(position);
    item_type(dominating_item_type_id).precedences_as_second.push_back(position);
}

// Copies a bin type through the ordinary setters, so the values pass the same checks as direct
// input. Resource consumptions are not copied here, as they name item types by id; the matching
// add_item_type overload adds them.
BinTypeId InstanceBuilder::add_bin_type(const Instance& source, BinTypeId source_bin_type_id)
{
    const BinType& source_bin = source.bin_type(source_bin_type_id);
    const BinTypeId bin_type_id = add_bin_type(source_bin.length);
    set_bin_type_cost(bin_type_id, source_bin.cost);
    // 'copies' goes in before 'copies_min', because the minimum is checked against the copies held
    // at that moment.
    set_bin_type_copies(bin_type_id, source_bin.copies);
    set_bin_type_copies_min(bin_type_id, source_bin.copies_min);
    set_bin_type_maximum_weight(bin_type_id, source_bin.maximum_weight);
    for (const EligibilityId eligibility_id : source_bin.eligibility_ids)
        add_bin_type_eligibility(bin_type_id, eligibility_id);
    // Resources are added in source order to a bin type that has none yet, so they keep their ids.
    // add_item_type relies on this when it reuses the source resource id.
    for (const Resource& resource : source_bin.resources)
        add_bin_type_resource(bin_type_id, resource.capacity, resource.penalize, resource.penalty);

    const auto position = static_cast<std::size_t>(source_bin_type_id);
    cover(bin_type_id_map_, position, BinTypeId{-1});
    // One slot per source id: copying the same source bin type again redirects the slot to the
    // newer copy, and later item types are linked to that one. Since the slots are indexed by
    // source id alone, copies made between two builds should come from a single source.
    bin_type_id_map_[position] = bin_type_id;
    return bin_type_id;
}

// Copies an item type along with its resource consumptions and its share of the precedences. The
// source should be a built instance, because the consumptions are found through the index that
// build() creates.
ItemTypeId InstanceBuilder::add_item_type(const Instance& source, ItemTypeId source_item_type_id)
{
    const ItemType& source_item = source.item_type(source_item_type_id);
    const ItemTypeId item_type_id = add_item_type(source_item.length);
    const auto position = static_cast<std::size_t>(source_item_type_id);
    cover(item_type_id_map_, position, ItemTypeId{-1});
    item_type_id_map_[position] = item_type_id;

    set_item_type_profit(item_type_id, source_item.profit);
    set_item_type_copies(item_type_id, source_item.copies);
    set_item_type_weight(item_type_id, source_item.weight);
    set_item_type_nesting_length(item_type_id, source_item.nesting_length);
    set_item_type_maximum_stackability(item_type_id, source_item.maximum_stackability);
    set_item_type_maximum_weight_after(item_type_id, source_item.maximum_weight_after);
    set_item_type_eligibility(item_type_id, source_item.eligibility_id);

    // Position in the map is the source bin type id and the value is the new one. If source bin
    // types 0 and 2 were copied, the map is {0, -1, 1}, and the entries for source bin type 2 go
    // to new bin type 1.
    for (std::size_t source_bin_type = 0; source_bin_type < bin_type_id_map_.size(); ++source_bin_type) {
        const BinTypeId bin_type_id = bin_type_id_map_[source_bin_type];
        // Skips bin types that were not copied, and sources whose index has no list for this bin
        // type.
        if (bin_type_id == -1 || source_bin_type >= source_item.resource_consumptions.size())
            continue;
        const BinType& source_bin = source.bin_type(static_cast<BinTypeId>(source_bin_type));
        for (const ResourceConsumptionIndex& entry : source_item.resource_consumptions[source_bin_type]) {
            const Resource& resource = source_bin.resources[static_cast<std::size_t>(entry.resource_id)];
            add_resource_consumption(bin_type_id, entry.resource_id, item_type_id,
                                     resource.consumptions[static_cast<std::size_t>(entry.consumption_pos)].schedule);
        }
    }

    // A precedence keeps its source position as a temporary key, so its two ends meet in the same
    // slot whichever item type is copied first. If source precedence 3 links types 0 and 4,
    // copying type 0 fills one end of slot 3 and copying type 4 fills the other. The pair cannot
    // be added right away, as the other item type may not have a new id yet;
    // add_pending_precedences does it during build().
    for (const std::int64_t precedence : source_item.precedences_as_first) {
        cover(pending_precedences_, static_cast<std::size_t>(precedence), Precedence{});
        pending_precedences_[static_cast<std::size_t>(precedence)].dominated_item_type_id = item_type_id;
    }
    for (const std::int64_t precedence : source_item.precedences_as_second) {
        cover(pending_precedences_, static_cast<std::size_t>(precedence), Precedence{});
        pending_precedences_[static_cast<std::size_t>(precedence)].dominating_item_type_id = item_type_id;
    }
    return item_type_id;
}

}  // namespace packing::onedimensional
