// Rules of the reduction that drop or merge whole item and bin types: negative profits and
// dominated item types of a knapsack, dominated bin types, identical item types.

#include "rectangle/packing/index_cast.hpp"
#include "rectangle/reduction/reduction.hpp"

#include "rectangle/instance/item_fit.hpp"

#include <algorithm>
#include <vector>

namespace packing::rectangle {
namespace {

// The schedule by which an item type consumes a resource of a bin type; empty when it consumes
// nothing of it.
const std::vector<double>& schedule_of(const Instance& instance, ItemTypeId item_type_id, BinTypeId bin_type_id,
                                       ResourceId resource_id)
{
    static const std::vector<double> kNothing;
    const BinType& bin_type = instance.bin_type(bin_type_id);
    for (const ResourceConsumptionIndex& entry : instance.resource_consumptions(item_type_id, bin_type_id))
        if (entry.resource_id == resource_id)
            return bin_type.resources[at(resource_id)].consumptions[at(entry.consumption_pos)].schedule;
    return kNothing;
}

double smallest(const std::vector<double>& schedule)
{
    return schedule.empty() ? 0.0 : *std::min_element(schedule.begin(), schedule.end());
}

double largest(const std::vector<double>& schedule)
{
    return schedule.empty() ? 0.0 : *std::max_element(schedule.begin(), schedule.end());
}

Length smaller_side(const ItemType& item_type)
{
    return std::min(item_type.rect.x, item_type.rect.y);
}

// No bin of the type can hold one copy of each item type side by side, or their weight or the
// least they consume of a hard resource exceeds the bin's limit.
bool cannot_share_bin(const Instance& instance, ItemTypeId a_id, ItemTypeId b_id, BinTypeId bin_type_id)
{
    const ItemType& a = instance.item_type(a_id);
    const ItemType& b = instance.item_type(b_id);
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const Rectangle bin = bin_type.rect;
    bool apart = false;
    if (!a.oriented && !b.oriented)
        apart = smaller_side(a) + smaller_side(b) > std::max(bin.x, bin.y);
    else if (!a.oriented)
        apart = smaller_side(a) + b.rect.x > bin.x && smaller_side(a) + b.rect.y > bin.y;
    else if (b.oriented)
        apart = a.rect.x + b.rect.x > bin.x && a.rect.y + b.rect.y > bin.y;
    else
        apart = a.rect.x + smaller_side(b) > bin.x && a.rect.y + smaller_side(b) > bin.y;
    if (apart || a.weight + b.weight > bin_type.maximum_weight)
        return true;
    for (ResourceId resource_id = 0; resource_id < bin_type.number_of_resources(); ++resource_id) {
        const BinTypeResource& resource = bin_type.resources[at(resource_id)];
        if (!resource.penalize
            && smallest(schedule_of(instance, a_id, bin_type_id, resource_id))
                       + smallest(schedule_of(instance, b_id, bin_type_id, resource_id))
                   > resource.capacity)
            return true;
    }
    return false;
}

bool has_negative_penalty(const BinType& bin_type)
{
    return std::any_of(bin_type.resources.begin(), bin_type.resources.end(),
                       [](const BinTypeResource& resource) { return resource.penalize && resource.penalty < 0; });
}

// Bin type `k` serves every purpose of bin type `i` at no higher cost, and has copies for all items.
bool bin_type_dominates(const Instance& instance, BinTypeId k_id, BinTypeId i_id)
{
    const BinType& k = instance.bin_type(k_id);
    const BinType& i = instance.bin_type(i_id);
    return k.copies >= instance.number_of_items() && k.rect.x >= i.rect.x && k.rect.y >= i.rect.y
           && !(k.cost > i.cost) && !(i.maximum_weight > k.maximum_weight) && k.defects.empty()
           && i.defects.empty() && k.fixed_items.empty() && i.fixed_items.empty()
           && !k.semi_trailer_truck_data.is_defined && !i.semi_trailer_truck_data.is_defined && k.resources.empty()
           && !has_negative_penalty(i)
           && std::all_of(i.eligibility_ids.begin(), i.eligibility_ids.end(), [&k](EligibilityId id) {
                  return std::find(k.eligibility_ids.begin(), k.eligibility_ids.end(), id) != k.eligibility_ids.end();
              });
}

}  // namespace

bool Reduction::reduce_negative_profit_item_types()
{
    bool changed = false;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        ReductionItemType& state = item(item_type_id);
        // Written as "not at least 0" so that a NaN profit counts as negative.
        if (state.removed || input_instance_.item_type(item_type_id).profit >= 0)
            continue;
        const ItemCount mandatory = mandatory_copies(item_type_id);
        if (mandatory == state.copies)
            continue;
        remove_copies(item_type_id, state.copies - mandatory);
        changed = true;
    }
    return changed;
}

bool Reduction::item_type_dominates(ItemTypeId k, ItemTypeId j) const
{
    const Instance& instance = input_instance_;
    const ItemType& dominating = instance.item_type(k);
    const ItemType& dominated = instance.item_type(j);
    if (k == j || dominated.profit > dominating.profit || dominating.group_id != dominated.group_id
        || dominating.weight > dominated.weight || !fits_inside(dominating, dominated))
        return false;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id)
        if (instance.item_type_fits_bin_type(j, bin_type_id) && !instance.item_type_fits_bin_type(k, bin_type_id))
            return false;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id)
        for (ResourceId resource_id = 0; resource_id < instance.bin_type(bin_type_id).number_of_resources();
             ++resource_id)
            if (largest(schedule_of(instance, k, bin_type_id, resource_id))
                > smallest(schedule_of(instance, j, bin_type_id, resource_id)))
                return false;
    return true;
}

bool Reduction::remove_dominated_item_types()
{
    const Instance& instance = input_instance_;
    bool changed = false;
    // Every pair of item types: with 100,000 types this alone outlasts any time limit, so the
    // timer is polled once per dominated candidate and the types not yet compared are kept.
    for (ItemTypeId j = 0; j < instance.number_of_item_types() && !needs_to_end(); ++j) {
        if (item(j).removed || instance.item_type(j).copies_min != 0)
            continue;
        for (ItemTypeId k = 0; k < instance.number_of_item_types(); ++k) {
            if (k == j || item(k).removed || !item_type_dominates(k, j))
                continue;
            // Where both fit, a bin holding j could hold k instead only when they never share it.
            bool never_together = true;
            for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types() && never_together;
                 ++bin_type_id)
                never_together = !instance.item_type_fits_bin_type(k, bin_type_id)
                                 || !instance.item_type_fits_bin_type(j, bin_type_id)
                                 || cannot_share_bin(instance, k, j, bin_type_id);
            if (never_together) {
                item(j).removed = true;
                changed = true;
                break;
            }
        }
    }
    return changed;
}

std::vector<bool> Reduction::dominated_bin_types() const
{
    const Instance& instance = input_instance_;
    std::vector<bool> dominated(at(instance.number_of_bin_types()), false);
    for (BinTypeId i = 0; i < instance.number_of_bin_types(); ++i) {
        if (instance.bin_type(i).copies_min != 0)
            continue;
        for (BinTypeId k = 0; k < instance.number_of_bin_types(); ++k) {
            if (k != i && !dominated[at(k)] && bin_type_dominates(instance, k, i)) {
                dominated[at(i)] = true;
                break;
            }
        }
    }
    return dominated;
}

bool Reduction::identical_item_types(ItemTypeId k, ItemTypeId l) const
{
    const Instance& instance = input_instance_;
    const ItemType& first = instance.item_type(k);
    const ItemType& second = instance.item_type(l);
    if (item(k).rect != item(l).rect)
        return false;
    if (instance.objective() == Objective::Knapsack && !(first.profit == second.profit))
        return false;
    if (first.oriented != second.oriented || !(first.weight == second.weight) || first.group_id != second.group_id
        || first.eligibility_id != second.eligibility_id)
        return false;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id)
        for (ResourceId resource_id = 0; resource_id < instance.bin_type(bin_type_id).number_of_resources();
             ++resource_id)
            if (schedule_of(instance, k, bin_type_id, resource_id)
                != schedule_of(instance, l, bin_type_id, resource_id))
                return false;
    // Merged copies are interchangeable only when both are all mandatory or all optional.
    const ItemCount k_mandatory = mandatory_copies(k);
    const ItemCount l_mandatory = mandatory_copies(l);
    const bool all_mandatory = k_mandatory == item(k).copies && l_mandatory == item(l).copies;
    const bool all_optional =
        k_mandatory == 0 && k_mandatory != item(k).copies && l_mandatory == 0 && l_mandatory != item(l).copies;
    return all_mandatory || all_optional;
}

bool Reduction::merge_identical_item_types()
{
    bool changed = false;
    // Every pair of item types, like the dominance check: the timer is polled once per type.
    for (ItemTypeId k = 0; k < input_instance_.number_of_item_types() && !needs_to_end(); ++k) {
        if (item(k).removed)
            continue;
        for (ItemTypeId l = k + 1; l < input_instance_.number_of_item_types(); ++l) {
            if (item(l).removed || !identical_item_types(k, l))
                continue;
            item(l).removed = true;
            item(l).merged_into = k;
            changed = true;
        }
    }
    return changed;
}

}  // namespace packing::rectangle
