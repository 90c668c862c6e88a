#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace packing::rectangle {
namespace {

// Above this many word operations the subset sums cost more than the pruning they may bring.
constexpr std::size_t kMaximumWordOperations = std::size_t{1} << 22;

}  // namespace

// Completions of a node place their items right of its last bin's skyline, each pushed left
// against it. Two necessary conditions for filling that space without loss, on each run of
// bands with the same x-end:
// - a horizontal line through the run is covered, from the run's x-end to the bin's end, by
//   items side by side, so their lengths along x must add up to exactly that width. This holds
//   only when the bin has to be filled to its end: when the items left need all its free area,
//   or it is closed later and its rest is wasted;
// - a run lower than its neighbours (a well) is filled, in the first unit column right of it,
//   only by items that start exactly there and stay inside the well, so their lengths along y
//   must add up to exactly its height. The final x-end of the bin passes the higher neighbour,
//   so that column lies inside the packing's used area.
// What no choice of the remaining items reaches is wasted: per run, at least the missing width
// times the run's height, or the missing height times one unit of width. The wells are tested
// first and the rows only when no well is missed, so the bound holds the misses of one kind.
Area BranchingScheme::exact_fill_waste(const Node& node, const std::function<bool(Area)>& enough)
{
    if (node.number_of_bins == 0 || node.number_of_items == instance_->number_of_items() || parameters_.staircase
        || parameters_.fixed_items != nullptr)
        return 0;
    const BinPos bin_pos = node.number_of_bins - 1;
    const BinType& bin_type = frame(node.last_bin_direction).bin_type(bin_type_ids_[at(bin_pos)]);
    if (!bin_type.defects.empty())
        return 0;
    const Length bin_x = bin_type.rect.x;
    const Length bin_y = bin_type.rect.y;

    runs_.clear();
    for (const UncoveredItem& band : node.uncovered_items) {
        if (!runs_.empty() && runs_.back().xe == band.xe)
            runs_.back().ye = band.ye;
        else
            runs_.push_back({band.ys, band.ye, band.xe});
    }
    for (std::size_t r = 0; r < runs_.size() && runs_.size() > 1; ++r)
        runs_[r].well = (r == 0 || runs_[r - 1].xe > runs_[r].xe)
                        && (r + 1 == runs_.size() || runs_[r + 1].xe > runs_[r].xe);
    const Area used_in_bin = node.current_area - previous_bins_area_[at(bin_pos)];
    const bool fills_to_end = instance_->total_item_area() - node.item_area >= bin_type.area() - used_in_bin;
    Length widest = 0;
    Length deepest = 0;
    for (const ExactFillRun& run : runs_) {
        if (run.xe >= bin_x)
            continue;
        if (fills_to_end)
            widest = std::max(widest, bin_x - run.xe);
        if (run.well)
            deepest = std::max(deepest, run.ye - run.ys);
    }
    if (widest == 0 && deepest == 0)
        return 0;

    const std::vector<ItemShape>& shapes = item_shapes_[node.last_bin_direction == Direction::X ? 0 : 1];
    std::size_t items_left = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < static_cast<ItemTypeId>(shapes.size()); ++item_type_id)
        items_left += at(item_copies_[at(item_type_id)] - node.item_number_of_copies[at(item_type_id)]);

    // The waste of the runs whose target along one axis (the width to the bin's end along x, the
    // well's height along y; 0 for none) no choice of the items left reaches.
    const auto unreached_waste = [&](bool along_x, Length limit) -> Area {
        const auto target = [&](const ExactFillRun& run) -> Length {
            if (run.xe >= bin_x)
                return 0;
            if (along_x)
                return fills_to_end ? bin_x - run.xe : 0;
            return run.well ? run.ye - run.ys : 0;
        };
        const auto run_waste = [&](const ExactFillRun& run, Length missing) -> Area {
            return along_x ? missing * (run.ye - run.ys) : missing;
        };
        // The lengths each item offers along the axis, where it fits across the bin that way.
        const auto lengths = [&](const ItemShape& shape) -> std::pair<Length, Length> {
            const bool turns = !shape.oriented;
            if (along_x)
                return {shape.y <= bin_y ? shape.x : 0, turns && shape.x <= bin_y ? shape.y : 0};
            return {shape.x <= bin_x ? shape.y : 0, turns && shape.y <= bin_x ? shape.x : 0};
        };

        // A target shorter than every item left is missed in full, which needs no subset sums.
        Length shortest = std::numeric_limits<Length>::max();
        for (ItemTypeId item_type_id = 0; item_type_id < static_cast<ItemTypeId>(shapes.size()); ++item_type_id)
            if (has_copies_left(node, item_type_id)) {
                const ItemShape& shape = shapes[at(item_type_id)];
                const Length length = along_x ? shape.x : shape.y;
                shortest = std::min(shortest, shape.oriented ? length : std::min(shape.x, shape.y));
            }
        Area thin_waste = 0;
        for (const ExactFillRun& run : runs_)
            if (const Length length = target(run); length > 0 && length < shortest)
                thin_waste += run_waste(run, length);
        if (thin_waste > 0)
            return thin_waste;

        // The sums of the parent's items, when a sibling left them: what they miss, the node
        // misses too, and most dead siblings are told apart that way.
        ParentSums& parent_sums = along_x ? parent_widths_ : parent_heights_;
        const bool siblings_sums = enough && node.parent != nullptr && parent_sums.parent_id == node.parent->id
                                   && parent_sums.bin_position == bin_pos
                                   && parent_sums.direction == node.last_bin_direction && parent_sums.limit >= limit;
        if (siblings_sums) {
            Area waste = 0;
            for (const ExactFillRun& run : runs_)
                if (const Length length = target(run); length > 0)
                    waste += run_waste(run, length - parent_sums.sums.largest_up_to(length));
            if (waste > 0 && enough(waste))
                return waste;
        }

        detail::ReachableSums& sums = along_x ? reachable_widths_ : reachable_heights_;
        // Told before the sets are allocated: long bins in fine units would need huge ones.
        if (items_left * detail::ReachableSums::words_for(limit) > kMaximumWordOperations)
            return 0;
        sums.reset(limit);
        // Most runs can be filled: stop as soon as every target is reached.
        const auto every_target_reached = [&] {
            return std::all_of(runs_.begin(), runs_.end(), [&](const ExactFillRun& run) {
                const Length length = target(run);
                return length == 0 || sums.reaches(length);
            });
        };
        for (ItemTypeId item_type_id = 0; item_type_id < static_cast<ItemTypeId>(shapes.size()); ++item_type_id) {
            const auto [length, turned_length] = lengths(shapes[at(item_type_id)]);
            for (ItemCount copy = node.item_number_of_copies[at(item_type_id)]; copy < item_copies_[at(item_type_id)];
                 ++copy) {
                sums.add(length, turned_length);
                if (every_target_reached())
                    return 0;
            }
        }
        Area waste = 0;
        for (const ExactFillRun& run : runs_)
            if (const Length length = target(run); length > 0)
                waste += run_waste(run, length - sums.largest_up_to(length));
        // The sums of every item left, and of the node's own item: those of its parent.
        if (node.parent != nullptr && node.item_type_id >= 0) {
            parent_sums.sums = sums;
            const auto [length, turned_length] = lengths(shapes[at(node.item_type_id)]);
            parent_sums.sums.add(length, turned_length);
            parent_sums.parent_id = node.parent->id;
            parent_sums.bin_position = bin_pos;
            parent_sums.direction = node.last_bin_direction;
            parent_sums.limit = limit;
        }
        return waste;
    };
    // Wells first: they are low, so their sums are cheap, and they are what most dead nodes miss.
    if (deepest > 0)
        if (const Area waste = unreached_waste(false, deepest); waste > 0)
            return waste;
    return widest > 0 ? unreached_waste(true, widest) : 0;
}

bool BranchingScheme::costly_bound(const NodePtr& node_1, const NodePtr& node_2)
{
    const Objective objective = instance_->objective();
    if (objective != Objective::BinPacking && objective != Objective::VariableSizedBinPacking)
        return false;
    if (!leaf(node_2))
        return false;
    const auto prunes = [&](Area extra) {
        const Area waste = std::max(node_1->waste, node_1->current_area - node_1->item_area + extra);
        return waste_bound(waste, node_1->xe_max, *node_2);
    };
    const Area extra = exact_fill_waste(*node_1, prunes);
    return extra > 0 && prunes(extra);
}

}  // namespace packing::rectangle
