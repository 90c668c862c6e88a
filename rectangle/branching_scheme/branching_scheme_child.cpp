/*
 * A child node is built from its parent and one candidate placement, with the figures the tree
 * search later compares recomputed or carried on. The build runs through the skyline, the copy and
 * profit totals, the resources, the groups with their axle loads, and then the areas, which read
 * the skyline and totals made before them. The parent is only read, and the node counter and a
 * scratch buffer are the scheme's state that changes. A cheaper companion tells a child's waste
 * and largest x-end from the parent alone, so its arithmetic has to stay in step with the full
 * build.
 */
#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/packing/index_cast.hpp"

#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <algorithm>
#include <iostream>
#include <limits>
#include <sstream>

namespace packing::rectangle {
using detail::consumption;

// Returns the node by value, and the caller decides whether to share it. The candidate is taken as
// it comes: no fit, copy or weight test is repeated here, so an insertion must already have passed
// those tests for this same parent.
BranchingScheme::Node BranchingScheme::child_tmp(const NodePtr& parent_ptr, const Insertion& insertion)
{
    const Node& parent = *parent_ptr;
    Node node;
    node.parent = parent_ptr;
    node.item_type_id = insertion.item_type_id;
    node.rotate = insertion.rotate;
    node.x = insertion.x;
    node.y = insertion.y;

    const bool new_bin = insertion.new_bin != 0;
    if (!new_bin) {
        node.number_of_bins = parent.number_of_bins;
        node.last_bin_direction = parent.last_bin_direction;
    } else {
        // A bin position is an index while `number_of_bins` is a count, hence the + 1. With 2 bins
        // used and `bin_position` 4, the count becomes 5, so the skipped positions 2 and 3 count
        // as used; with -1 it becomes 3.
        node.number_of_bins = insertion.bin_position >= 0 ? insertion.bin_position + 1 : parent.number_of_bins + 1;
        node.last_bin_direction = insertion.new_bin == 1 ? Direction::X : Direction::Y;
    }
    // From here on, lengths and bin sizes are read in the frame of the child's last bin, which for
    // a new bin may differ from the frame of the parent's.
    const Instance& instance = frame(node.last_bin_direction);
    const BinTypeId bin_type_id = bin_type_ids_[at(node.number_of_bins - 1)];
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const ItemTypeId item_type_id = insertion.item_type_id;
    const ItemType& item_type = instance.item_type(item_type_id);
    const Length x_length = insertion.rotate ? item_type.rect.y : item_type.rect.x;
    const Length y_length = insertion.rotate ? item_type.rect.x : item_type.rect.y;

    update_skyline(parent, node, insertion, x_length, y_length, bin_type.rect.y);

    node.item_number_of_copies = parent.item_number_of_copies;
    ++node.item_number_of_copies[at(item_type_id)];
    node.number_of_items = parent.number_of_items + 1;
    node.item_area = parent.item_area + item_type.area();
    node.profit = parent.profit + item_type.profit;

    // Runs after the profit is set, because it subtracts the penalties from `node.profit`.
    // `guide_profit` is built from the plain item profits and never sees these penalties.
    update_resources(parent, node, instance, bin_type_id, item_type_id, new_bin);

    const double group_factor = static_cast<double>(item_type.group_id) + 1.0;
    // The item lies as given in the untransposed instance unless exactly one of the frame and
    // the placement turns it.
    const bool untransposed_lengths = (node.last_bin_direction == Direction::X) != insertion.rotate;
    node.guide_shape_factor = parent.guide_shape_factor + shape_factors_[at(item_type_id)][untransposed_lengths ? 0 : 1];
    if (parameters_.group_guiding == 0) {
        // An item of group 2 and area 20 adds 3 × 20 = 60 here. The + 1 keeps items of group 0
        // from counting as nothing.
        node.guide_item_area = parent.guide_item_area + (item_type.group_id + 1) * item_type.area();
        node.guide_profit = parent.guide_profit + group_factor * item_type.profit;
    } else {
        node.guide_item_area = parent.guide_item_area + item_type.area();
        node.guide_profit = parent.guide_profit + item_type.profit;
    }
    node.group_score = parent.group_score + item_type.group_id + 1;

    update_groups(parent, node, instance, bin_type, item_type_id, x_length, insertion.x, new_bin);

    // Both maxima must be set before `update_areas`: it measures `guide_area` from `xs_max` and
    // only ever raises `ye_max`, so a new bin has to start again from 0.
    node.xs_max = new_bin ? insertion.x : std::max(parent.xs_max, insertion.x);
    node.ye_max = new_bin ? 0 : parent.ye_max;
    update_areas(node, instance, bin_type);

    // The area left of the skyline contains every packed item, so a negative waste means that the
    // skyline and the item total contradict each other. The search stops there, as its bounds
    // would rest on wrong figures.
    if (node.waste < 0)
        report_negative_waste(node);

    const Length bin_x = bin_type.rect.x;
    const Length bin_y = bin_type.rect.y;
    // In a bin of 10 × 8 with `xe_max` 6 and `ye_max` 5, Area gives 80 - 30 = 50, what lies
    // outside the rectangle around the items; the two other modes give (10 - 6) × 8 = 32, the
    // full-height strip to the right of them.
    switch (instance.leftover_mode()) {
    case LeftoverMode::Area:
        node.leftover_value = static_cast<double>(bin_x * bin_y - node.ye_max * node.xe_max);
        break;
    case LeftoverMode::X:
    case LeftoverMode::Y:
        node.leftover_value = static_cast<double>((bin_x - node.xe_max) * bin_y);
        break;
    }

    // Has to follow `update_groups`, which overwrites `node.groups` with the parent's copy. That
    // copy keeps both x bounds when a bin is opened, so the range goes on growing across bins.
    if (instance.unloading_constraint() == UnloadingConstraint::IncreasingX) {
        NodeGroup& group = node.groups[at(item_type.group_id)];
        group.x_min = std::min(group.x_min, insertion.x);
        group.x_max = std::max(group.x_max, insertion.x);
    }

    // Ids follow the order of creation, and a child that is built and then dropped uses one up
    // too.
    node.id = node_id_++;
    return node;
}

// Rebuilds the bands bottom to top so that they still tile the bin's height without overlap. For
// example, an item at x 5, 3 long, over [2, 6) turns the bands [0, 4) ending at 5 and [4, 10)
// ending at 2 into [0, 2) ending at 5, [2, 6) ending at 8 and [6, 10) ending at 2.
void BranchingScheme::update_skyline(const Node& parent, Node& node, const Insertion& insertion, Length x_length,
                                     Length y_length, Length bin_y) const
{
    const Length xs = insertion.x;
    const Length ys = insertion.y;
    const Length xe = xs + x_length;
    const Length ye = ys + y_length;
    const UncoveredItem placed{insertion.item_type_id, xs, xe, xe, ys, ye};
    NodeVector<UncoveredItem>& bands = node.uncovered_items;
    std::size_t placed_pos = 0;

    if (insertion.new_bin != 0) {
        // At most three bands arise: an empty one below the item, the item, and an empty one above
        // it.
        bands.reserve(3);
        if (ys > 0)
            bands.push_back({-1, 0, 0, 0, 0, ys});
        placed_pos = bands.size();
        bands.push_back(placed);
        if (ye < bin_y)
            bands.push_back({-1, 0, 0, 0, ye, bin_y});
    } else {
        // The growth is largest when the item lies strictly inside one band and splits it in
        // three, which adds two.
        bands.reserve(parent.uncovered_items.size() + 2);
        for (const UncoveredItem& band : parent.uncovered_items) {
            // Bands are half-open, so one that merely touches the item's bottom or top edge is
            // kept whole.
            if (band.ye <= ys || band.ys >= ye) {
                bands.push_back(band);
            } else if (band.ys <= ys) {
                // The band that holds the item's bottom edge: its lower part, the item, its upper part.
                if (band.ys < ys) {
                    // The trimmed copy keeps the old item, x-ends and dominance x-end; only its y
                    // range changes.
                    bands.push_back(band);
                    bands.back().ye = ys;
                }
                placed_pos = bands.size();
                bands.push_back(placed);
                if (band.ye > ye) {
                    bands.push_back(band);
                    bands.back().ys = ye;
                }
            } else if (band.ye > ye) {
                // The item's top edge cuts this band, whose upper part survives. A band that lies
                // wholly behind the item matches no branch and so drops out of the skyline.
                bands.push_back(band);
                bands.back().ys = ye;
            }
        }
    }

    // A gap above or below the item thinner than any item stays empty: for dominance, the
    // bands there count as reaching as far as the item.
    const Length smallest = frame(node.last_bin_direction).smallest_item_height();
    const Length reach = bands[placed_pos].xe_dominance;
    // The gap is measured to the bin's edge, not to the next band. With a bin 10 high, an item
    // ending at 8 and a smallest height of 3, the 2 left on top can hold nothing, so every band
    // above is raised. The maximum keeps a band that already reaches further.
    if (bin_y - ye < smallest)
        for (std::size_t pos = placed_pos + 1; pos < bands.size(); ++pos)
            bands[pos].xe_dominance = std::max(bands[pos].xe_dominance, reach);
    if (ys < smallest)
        for (std::size_t pos = 0; pos < placed_pos; ++pos)
            bands[pos].xe_dominance = std::max(bands[pos].xe_dominance, reach);
}

// Usage is counted per bin: a new bin starts from zero and an open one continues from the parent.
// For a bin type without resources both vectors stay empty, so readers must check for that before
// indexing them.
void BranchingScheme::update_resources(const Node& parent, Node& node, const Instance& instance,
                                       BinTypeId bin_type_id, ItemTypeId item_type_id, bool new_bin) const
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    if (bin_type.resources.empty())
        return;
    if (new_bin) {
        node.bin_item_number_of_copies.assign(at(instance.number_of_item_types()), 0);
        node.bin_resource_usage.assign(bin_type.resources.size(), 0.0);
    } else {
        node.bin_item_number_of_copies = parent.bin_item_number_of_copies;
        node.bin_resource_usage = parent.bin_resource_usage;
    }
    // The number of copies already in the bin, so 0 for the first one. It is raised only after the
    // loop, so that all consumptions of this item are looked up with the same copy number.
    const ItemCount copy = node.bin_item_number_of_copies[at(item_type_id)];
    for (const ResourceConsumptionIndex& entry : instance.resource_consumptions(item_type_id, bin_type_id)) {
        const BinTypeResource& resource = bin_type.resources[at(entry.resource_id)];
        double& usage = node.bin_resource_usage[at(entry.resource_id)];
        // `usage` is a reference, so the old value has to be saved before the addition. With
        // capacity 10, going from 8 to 11 crosses the limit and costs the penalty; going on from
        // 11 to 14 does not, since the old value is already above it.
        const double before = usage;
        usage += consumption(resource.consumptions[at(entry.consumption_pos)].schedule, copy);
        // A penalized resource costs its penalty once per bin, when the usage first exceeds it.
        if (resource.penalize && before <= resource.capacity && resource.capacity < usage)
            node.profit -= resource.penalty;
    }
    ++node.bin_item_number_of_copies[at(item_type_id)];
}

// Keeps the weight and moment sums per group and derives the axle loads from them. The two
// overweight totals are not inherited: they start from 0 in the new node and are summed again over
// the groups, for the last bin as it now stands.
void BranchingScheme::update_groups(const Node& parent, Node& node, const Instance& instance, const BinType& bin_type,
                                    ItemTypeId item_type_id, Length x_length, Length xs, bool new_bin) const
{
    node.groups = parent.groups;
    if (new_bin)
        for (NodeGroup& group : node.groups) {
            group.weight = 0;
            group.weight_moment = 0;
        }
    const ItemType& item_type = instance.item_type(item_type_id);
    // An item of group 2 counts in groups 0, 1 and 2, so the entry of group 0 carries the weight
    // of the whole bin.
    for (GroupId group_id = 0; group_id <= item_type.group_id; ++group_id) {
        NodeGroup& group = node.groups[at(group_id)];
        group.weight += item_type.weight;
        // An item at x 4, 6 long and weighing 10, has its centre at 7 and adds 70.
        group.weight_moment += (static_cast<double>(x_length) / 2 + static_cast<double>(xs)) * item_type.weight;
    }

    const SemiTrailerTruckData& truck = bin_type.semi_trailer_truck_data;
    for (GroupId group_id = 0; group_id < static_cast<GroupId>(node.groups.size()); ++group_id) {
        NodeGroup& group = node.groups[at(group_id)];
        const double weight = group.weight;
        // The test for zero weight also protects the division by `weight` below.
        if (!instance.checks_group_axles(group_id) || weight == 0)
            continue;
        if (truck.is_defined) {
            // The load's centre of gravity, as a distance from the bin's x origin. The harness
            // load then follows from the balance of moments about the rear axle. With distances 8
            // (harness to rear axle) and 2 (front to harness), a load of 10 centred at 5 and a
            // trailer of 4 with its centre 3 before the axle, it is (5 × 10 + 3 × 4) / 8 = 7.75.
            const double middle = group.weight_moment / weight;
            const double harness_load =
                ((static_cast<double>(truck.harness_rear_axle_distance + truck.trailer_front_harness_distance) - middle)
                     * weight
                 + static_cast<double>(truck.trailer_gravity_center_rear_axle_distance) * truck.trailer_weight)
                / static_cast<double>(truck.harness_rear_axle_distance);
            // The rear axle carries what the harness does not: 10 + 4 - 7.75 = 6.25 in the same
            // example.
            group.rear_axle_weight = weight + truck.trailer_weight - harness_load;
            // The balance of moments about the front axle, with the tractor's own weight and the
            // harness load pressing down.
            group.middle_axle_weight = (static_cast<double>(truck.front_axle_tractor_gravity_center_distance)
                                            * truck.tractor_weight
                                        + static_cast<double>(truck.front_axle_harness_distance) * harness_load)
                                       / static_cast<double>(truck.front_axle_middle_axle_distance);
        } else {
            group.middle_axle_weight = 0;
            group.rear_axle_weight = 0;
        }
        const double tolerance = instance.weight_tolerance();
        // The tolerance only decides whether an excess counts. Once past it, the whole excess is
        // added: with limit 10 and tolerance 0.1, a load of 10.05 adds nothing and one of 10.5
        // adds 0.5.
        if (group.middle_axle_weight - truck.middle_axle_maximum_weight > tolerance)
            node.middle_axle_overweight += group.middle_axle_weight - truck.middle_axle_maximum_weight;
        if (group.rear_axle_weight - truck.rear_axle_maximum_weight > tolerance)
            node.rear_axle_overweight += group.rear_axle_weight - truck.rear_axle_maximum_weight;
    }
}

// Needs the finished skyline, `xs_max`, `item_area` and `number_of_items`. Every term of the waste
// is a lower bound, so they are joined by maximum and never added up.
void BranchingScheme::update_areas(Node& node, const Instance& instance, const BinType& bin_type)
{
    const BinPos bin_pos = node.number_of_bins - 1;
    const Area previous_area = previous_bins_area_[at(bin_pos)];
    const Length bin_x = bin_type.rect.x;
    const Length bin_y = bin_type.rect.y;

    node.current_area = previous_area;
    node.guide_area = previous_area + node.xs_max * bin_y;
    node.xe_max = 0;
    Length reach = 0;
    // The walk goes from top to bottom so that, in staircase mode, `reach` carries a longer band's
    // end down to the bands under it. Ends of 3, 7 and 5 from the bottom up then count as 7, 7 and
    // 5.
    for (auto band = node.uncovered_items.rbegin(); band != node.uncovered_items.rend(); ++band) {
        reach = parameters_.staircase ? std::max(reach, band->xe) : band->xe;
        const Length height = band->ye - band->ys;
        node.current_area += reach * height;
        node.xe_max = std::max(node.xe_max, reach);
        if (band->xe > 0)
            node.ye_max = std::max(node.ye_max, band->ye);
        // Only the part beyond `xs_max` is added, since the full-height strip up to there is
        // already counted. With `xs_max` 4, a band 5 high that reaches 7 adds 15.
        if (reach > node.xs_max)
            node.guide_area += (reach - node.xs_max) * height;
    }
    const Area total_item_area = instance.total_item_area();
    // With no item left to fill the gaps, the whole height up to the largest x-end counts as used.
    if (node.number_of_items == instance_->number_of_items())
        node.current_area = previous_area + bin_y * node.xe_max;
    // The second term holds because the final packing uses at least the full strip up to `xe_max`,
    // and all items together fill no more than their total area. With height 10, `xe_max` 8 and a
    // total of 60, at least 20 is wasted, even if the gaps so far come to less.
    node.waste = std::max(node.current_area - node.item_area, previous_area + bin_y * node.xe_max - total_item_area);

    // Closed-bin bound: an item type that fits on no band of the last bin must go to a later
    // bin, whose first strip as wide as the item's shorter side is then used too. The fit test
    // looks at each remaining item type's own height.
    const auto number_of_positions = static_cast<BinPos>(bin_type_ids_.size());
    if (bin_pos + 1 >= number_of_positions || total_item_area - node.item_area >= bin_type.area())
        return;
    // The room the bands offer: from each band up, an item at most `height` high and `length`
    // long fits. Going up, heights shrink and lengths grow; only the points where the length
    // grows are kept, so an item fits when the last point high enough is long enough.
    rooms_.clear();
    // A band is kept only when it ends left of all bands below it. In a bin of 20 × 10, the bands
    // [0, 4) ending at 12, [4, 6) ending at 15 and [6, 10) ending at 5 give the rooms 10 high by 8
    // long and 4 high by 15 long. Longer bands overhanging a room are ignored, so a room may be
    // too generous but never too small, which the bound relies on.
    Length lowest = std::numeric_limits<Length>::max();
    for (const UncoveredItem& band : node.uncovered_items) {
        if (band.xe >= lowest)
            continue;
        lowest = band.xe;
        rooms_.push_back({bin_y - band.ys, bin_x - band.xe});
    }
    // The binary search needs the heights in falling order, as the scan above leaves them. With
    // the rooms 10 × 8 and 4 × 15, an item 3 high and 12 long fits the second, while one 5 high
    // and 12 long is held to the first and fails. When no room is high enough, there is no
    // previous entry to look at.
    const auto fits = [&](Length height, Length length) {
        const auto high_enough = std::partition_point(rooms_.begin(), rooms_.end(),
                                                      [height](const Room& room) { return room.height >= height; });
        return high_enough != rooms_.begin() && length <= std::prev(high_enough)->length;
    };
    const std::vector<ItemShape>& shapes = item_shapes_[node.last_bin_direction == Direction::X ? 0 : 1];
    for (ItemTypeId item_type_id = 0; item_type_id < static_cast<ItemTypeId>(shapes.size()); ++item_type_id) {
        if (!has_copies_left(node, item_type_id))
            continue;
        const ItemShape& other = shapes[at(item_type_id)];
        // A type that may turn could start the later bin on either side, so only its shorter one
        // is sure to be used.
        const Length length = other.oriented ? other.x : std::min(other.x, other.y);
        const Length height = other.y;
        if (fits(height, length) || (!other.oriented && fits(length, height)))
            continue;
        // If the bins up to this one cover 200, the item needs a strip of 3 × 10 and all items
        // total 190, at least 40 is wasted. The first type that fits nowhere ends the scan.
        node.waste = std::max(node.waste, previous_bins_area_[at(bin_pos) + 1] + length * bin_y - total_item_area);
        break;
    }
}

// Repeats the choices of frame, bin and turned lengths made in `child_tmp`, and the area sums of
// `update_areas`, without copying any vector or using up a node id. A change to either of them has
// to be made here too.
BranchingScheme::ChildFront BranchingScheme::child_front(const Node& parent, const Insertion& insertion) const
{
    const bool new_bin = insertion.new_bin != 0;
    const Direction direction = insertion.new_bin == 1   ? Direction::X
                                : insertion.new_bin == 2 ? Direction::Y
                                                         : parent.last_bin_direction;
    // Here the position is an index: the parent's count of bins is already the index of the next
    // one.
    const BinPos bin_pos = !new_bin                     ? parent.number_of_bins - 1
                           : insertion.bin_position >= 0 ? insertion.bin_position
                                                         : parent.number_of_bins;
    const ItemShape& shape = item_shapes_[direction == Direction::X ? 0 : 1][at(insertion.item_type_id)];
    const Length x_length = insertion.rotate ? shape.y : shape.x;
    const Length y_length = insertion.rotate ? shape.x : shape.y;
    const Length xs = insertion.x;
    const Length ys = insertion.y;
    const Length ye = ys + y_length;
    const Area previous_area = previous_bins_area_[at(bin_pos)];

    // The area left of the skyline that no item covers, as `update_areas` counts it: the gaps
    // between the item and the bands it covers add to the parent's.
    ChildFront front;
    if (new_bin) {
        // The item's own area cancels out against the area it adds left of the skyline, so only
        // the gap before it remains, together with the unfilled area of the earlier bins.
        front.waste = previous_area - parent.item_area + xs * y_length;
        front.xe_max = xs + x_length;
    } else {
        front.waste = parent.current_area - parent.item_area;
        const auto& bands = parent.uncovered_items;
        auto band = std::partition_point(bands.begin(), bands.end(), [ys](const UncoveredItem& u) { return u.ye <= ys; });
        // Each covered band adds the gap up to the item times the height they share. For an item
        // at x 5 over [2, 6), a band [0, 4) ending at 5 adds 0 × 2 and a band [4, 10) ending at 2
        // adds 3 × 2, so the waste grows by 6.
        for (; band != bands.end() && band->ys < ye; ++band)
            front.waste += (xs - band->xe) * (std::min(ye, band->ye) - std::max(ys, band->ys));
        front.xe_max = std::max(parent.xe_max, xs + x_length);
    }
    const Length bin_y = frame(direction).bin_type(bin_type_ids_[at(bin_pos)]).rect.y;
    front.waste = std::max(front.waste, previous_area + bin_y * front.xe_max - instance_->total_item_area());
    return front;
}

// Writes the instance, the node, its skyline and the placements that led to it to standard output,
// enough to replay the packing, and then throws.
void BranchingScheme::report_negative_waste(const Node& node) const
{
    std::ostream& os = std::cout;
    instance_->format(os, 3);
    os << "current_area " << node.current_area << " number_of_items " << node.number_of_items << " item_area "
       << node.item_area << " waste " << node.waste << std::endl;
    const double load = static_cast<double>(node.item_area) / static_cast<double>(node.guide_area);
    os << "id " << node.id << " number_of_items " << node.number_of_items << " group_score " << node.group_score
       << " load " << load << " last_bin_middle_axle_weight "
       << (node.groups.empty() ? 0.0 : node.groups.front().middle_axle_weight) << std::endl;
    for (const UncoveredItem& band : node.uncovered_items)
        os << " ys " << band.ys << " ye " << band.ye << " xe " << band.xe << " item_type_id " << band.item_type_id
           << std::endl;
    os << " item_type_id " << node.item_type_id << " x " << node.x << " y " << node.y << " r " << node.rotate
       << std::endl;
    // Goes from the latest placement back to the earliest and stops before the ancestor that has
    // no parent.
    for (const Node* ancestor = node.parent.get(); ancestor != nullptr && ancestor->parent != nullptr;
         ancestor = ancestor->parent.get())
        os << " item_type_id " << ancestor->item_type_id << " x " << ancestor->x << " y " << ancestor->y << " r "
           << ancestor->rotate << std::endl;
    std::ostringstream message;
    message << "node.waste: " << node.waste << ".";
    throw_runtime_error(__PRETTY_FUNCTION__, message.str());
}

}  // namespace packing::rectangle
