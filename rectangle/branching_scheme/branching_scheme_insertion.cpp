/*
 * Generates the candidate placements of one item for a parent node and appends those that pass to
 * insertions_. One method derives the position from the skyline, the bin's defects and the
 * requested band, while the other takes a given position and only accepts or rejects it. Both work
 * in the frame of the bin's direction, where the skyline advances along x, and share the weight
 * and unloading tests. A failed test returns without adding anything.
 */
#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/packing/index_cast.hpp"

#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <algorithm>

namespace packing::rectangle {
namespace {

using detail::consumption;

// Resource capacities are met up to this relative excess, for rounding in the schedules.
constexpr double kResourceCapacityTolerance = 1.000000001;

// The intervals are half-open, so items may touch: 0-5 and 5-8 do not overlap, 0-5 and 4-8 do.
bool overlaps(Length start_1, Length end_1, Length start_2, Length end_2)
{
    return start_1 < end_2 && start_2 < end_1;
}

// Hard resource capacities of the bin with one more copy of the item type.
bool resources_allow(const BranchingScheme::Node& parent, const Instance& instance, BinTypeId bin_type_id,
                     ItemTypeId item_type_id, bool new_bin)
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    if (bin_type.resources.empty())
        return true;
    for (const ResourceConsumptionIndex& entry : instance.resource_consumptions(item_type_id, bin_type_id)) {
        const BinTypeResource& resource = bin_type.resources[at(entry.resource_id)];
        if (resource.penalize)
            continue;
        const std::vector<double>& schedule = resource.consumptions[at(entry.consumption_pos)].schedule;
        // The schedule is read at the number of copies already in the bin, so a third copy asks
        // for position 2. A new bin starts at position 0 and carries over no usage from the
        // parent.
        const double usage = new_bin ? consumption(schedule, 0)
                                     : consumption(schedule, parent.bin_item_number_of_copies[at(item_type_id)])
                                           + parent.bin_resource_usage[at(entry.resource_id)];
        if (usage > resource.capacity * kResourceCapacityTolerance)
            return false;
    }
    return true;
}

// The first group's weight stands for the load already in the bin and is left out for a new one.
// The excess may reach the tolerance: load 96 plus an item of 5 against a maximum of 100 is an
// excess of 1.
bool weight_allows(const BranchingScheme::Node& parent, const Instance& instance, const BinType& bin_type,
                   ItemTypeId item_type_id, bool new_bin)
{
    double weight = instance.item_type(item_type_id).weight;
    if (!new_bin && !parent.groups.empty())
        weight += parent.groups.front().weight;
    return !(weight - bin_type.maximum_weight > instance.weight_tolerance());
}

}  // namespace

// Tells whether the group order allows the item at this place. Equal groups never block each other
// in either form.
bool BranchingScheme::unloading_allows(const Node& parent, const Instance& instance, ItemTypeId item_type_id,
                                       Length xs, Length ys, Length ye, bool new_bin) const
{
    const GroupId group_id = instance.item_type(item_type_id).group_id;
    switch (instance.unloading_constraint()) {
    case UnloadingConstraint::None:
        return true;
    case UnloadingConstraint::OnlyXMovements:
        // Nothing left of the item may have to come out after it.
        if (new_bin)
            return true;
        // Only bands at the item's height matter, and -1 marks a band without an item. A band of
        // group 1 rejects a new item of group 2, but not the other way round.
        for (const UncoveredItem& band : parent.uncovered_items)
            if (band.item_type_id != -1 && overlaps(ys, ye, band.ys, band.ye)
                && instance.item_type(band.item_type_id).group_id < group_id)
                return false;
        return true;
    case UnloadingConstraint::IncreasingX:
        // Higher groups have to lie at smaller x and lower groups at larger x. For an item of
        // group 1 at x 10, group 2 with x_max 12 rejects it, and so does group 0 with x_min 8.
        for (GroupId other = 0; other < static_cast<GroupId>(parent.groups.size()); ++other) {
            if (other > group_id && xs < parent.groups[at(other)].x_max)
                return false;
            if (other < group_id && parent.groups[at(other)].x_min < xs)
                return false;
        }
        return true;
    case UnloadingConstraint::OnlyYMovements:
    case UnloadingConstraint::IncreasingY:
        break;
    }
    // The frame's instance never holds a Y form: the transposition turns it into the X form.
    throw_logic_error(__PRETTY_FUNCTION__, "");
}

// Finds the leftmost x for an item at the height set by a band or a defect. A new_bin of 0 stays
// in the last bin, while 1 and 2 open one in direction X or Y. A band position below 1 puts the
// item on the bin's bottom, or on the defect if one is given.
void BranchingScheme::insertion_item(const NodePtr& parent_ptr, ItemTypeId item_type_id, bool rotate,
                                     std::int8_t new_bin, BinPos bin_position, std::int32_t uncovered_item_pos,
                                     DefectId defect_id)
{
    const Node& parent = *parent_ptr;
    const Direction direction = new_bin == 1 ? Direction::X : new_bin == 2 ? Direction::Y : parent.last_bin_direction;
    const Instance& instance = frame(direction);
    // For a new bin a non-negative bin_position picks the bin; otherwise the next one in order is
    // opened.
    const BinPos bin_pos =
        new_bin == 0 ? parent.number_of_bins - 1 : (bin_position >= 0 ? bin_position : parent.number_of_bins);
    const BinTypeId bin_type_id = bin_type_ids_[at(bin_pos)];
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const ItemType& item_type = instance.item_type(item_type_id);
    const Length x_length = rotate ? item_type.rect.y : item_type.rect.x;
    const Length y_length = rotate ? item_type.rect.x : item_type.rect.y;
    const auto& bands = parent.uncovered_items;
    const Defect* defect = defect_id >= 0 ? &bin_type.defects[at(defect_id)] : nullptr;

    Length ys = 0;
    if (uncovered_item_pos >= 1)
        ys = bands[at(uncovered_item_pos)].ys;
    else if (defect != nullptr)
        ys = defect->pos.y + defect->rect.y;  // the item stands on the defect
    const Length ye = ys + y_length;
    if (ye > bin_type.rect.y)
        return;
    if (!weight_allows(parent, instance, bin_type, item_type_id, new_bin != 0))
        return;
    if (!resources_allow(parent, instance, bin_type_id, item_type_id, new_bin != 0))
        return;

    // The bands tile the bin from the bottom: those that the item overlaps follow each other.
    Length xs = 0;
    // The furthest x-end among the overlapped bands sets the start: an item from y 2 to 6 over
    // bands 2-5 reaching 7 and 5-9 reaching 4 starts at 7. A new bin has no skyline yet and starts
    // at 0.
    if (new_bin == 0)
        for (std::size_t band = uncovered_item_pos >= 0 ? at(uncovered_item_pos) : 0;
             band < bands.size() && bands[band].ys < ye; ++band)
            if (ys < bands[band].ye)
                xs = std::max(xs, bands[band].xe);
    if (!unloading_allows(parent, instance, item_type_id, xs, ys, ye, new_bin != 0))
        return;

    // Pushed right of every defect it meets, until it meets none.
    for (bool moved = true; moved;) {
        moved = false;
        for (const Defect& other : bin_type.defects) {
            if (overlaps(xs, xs + x_length, other.pos.x, other.pos.x + other.rect.x)
                && overlaps(ys, ye, other.pos.y, other.pos.y + other.rect.y)) {
                xs = other.pos.x + other.rect.x;
                moved = true;
            }
        }
    }
    // Tested only now because the defects may have pushed the item to the right.
    if (xs + x_length > bin_type.rect.x)
        return;

    // In staircase mode no band above the item may reach further right than the item's start, or
    // the steps would no longer fall back with height.
    if (parameters_.staircase && new_bin == 0 && uncovered_item_pos != -1)
        for (const UncoveredItem& band : bands)
            if (band.ys > ye && band.xe > xs)
                return;

    // The item rests on the item of the band below, or on its defect.
    if (uncovered_item_pos >= 1) {
        // An item that ends at or before the start of the band below would hang left of its
        // support: with that start at 6, an item over 0-5 is rejected.
        if (xs + x_length <= bands[at(uncovered_item_pos - 1)].xs)
            return;
    } else if (defect != nullptr) {
        // The pushes may have carried the item past the defect it was meant to stand on.
        if (!overlaps(xs, xs + x_length, defect->pos.x, defect->pos.x + defect->rect.x))
            return;
    }

    if (parameters_.fixed_items != nullptr && xs < parameters_.fixed_items->x_max())
        return;
    insertions_.push_back({item_type_id, rotate, new_bin, xs, ys, bin_position});
}

// Nothing is shifted here: the item goes exactly to the given position in the last open bin or is
// rejected. The parent needs at least one bin, since its last one is looked up.
void BranchingScheme::insertion_item_fixed(const NodePtr& parent_ptr, ItemTypeId item_type_id, bool rotate, Length x,
                                           Length y)
{
    const Node& parent = *parent_ptr;
    const Instance& instance = frame(parent.last_bin_direction);
    const BinType& bin_type = instance.bin_type(bin_type_ids_[at(parent.number_of_bins - 1)]);
    const ItemType& item_type = instance.item_type(item_type_id);
    const Length x_length = rotate ? item_type.rect.y : item_type.rect.x;
    const Length y_length = rotate ? item_type.rect.x : item_type.rect.y;
    if (y < 0 || y + y_length > bin_type.rect.y || x + x_length > bin_type.rect.x)
        return;
    if (!weight_allows(parent, instance, bin_type, item_type_id, false))
        return;
    // A band that ends exactly at x is no obstacle; one that reaches beyond x at the item's height
    // is.
    for (const UncoveredItem& band : parent.uncovered_items)
        if (overlaps(y, y + y_length, band.ys, band.ye) && x < band.xe)
            return;
    if (!unloading_allows(parent, instance, item_type_id, x, y, y + y_length, false))
        return;
    for (const Defect& defect : bin_type.defects)
        if (overlaps(x, x + x_length, defect.pos.x, defect.pos.x + defect.rect.x)
            && overlaps(y, y + y_length, defect.pos.y, defect.pos.y + defect.rect.y))
            return;
    insertions_.push_back({item_type_id, rotate, 0, x, y, -1});
}

}  // namespace packing::rectangle
