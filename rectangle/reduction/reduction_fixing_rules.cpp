// Rules of the reduction that work on the current item sizes of a single bin type: enlarging
// items into space no other item could use, and fixing items that fill a bin alone, in pairs,
// or along the edges of the single bin of a feasibility instance.

#include "rectangle/reduction/reduction.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace packing::rectangle {
namespace {

// Stretching items along x would distort the result when x is the open dimension, or when the
// leftover is measured by area or along x, so enlarge_items leaves that axis alone in these cases.
bool skips_x_enlargement(const Instance& instance)
{
    const Objective objective = instance.objective();
    const LeftoverMode mode = instance.leftover_mode();
    return objective == Objective::OpenDimensionX
           || (objective == Objective::BinPackingWithLeftovers
               && (mode == LeftoverMode::Area || mode == LeftoverMode::X));
}

// Area mode is in both tests, so enlarge_items then changes nothing on either axis.
bool skips_y_enlargement(const Instance& instance)
{
    const Objective objective = instance.objective();
    const LeftoverMode mode = instance.leftover_mode();
    return objective == Objective::OpenDimensionY
           || (objective == Objective::BinPackingWithLeftovers
               && (mode == LeftoverMode::Area || mode == LeftoverMode::Y));
}

}  // namespace

bool Reduction::enlarge_items(Length w, Length h)
{
    bool changed = false;
    for (const Direction direction : {Direction::X, Direction::Y}) {
        const bool x = direction == Direction::X;
        if (x ? skips_x_enlargement(input_instance_) : skips_y_enlargement(input_instance_))
            continue;
        const Length full = x ? w : h;
        std::vector<ItemTypeId> candidates;
        // Only an oriented type with a single copy qualifies: an item that may turn has no fixed
        // length on this axis, and with two copies the second could use the space beside the
        // first.
        for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id)
            if (!item(item_type_id).removed && input_instance_.item_type(item_type_id).oriented
                && item(item_type_id).copies == 1)
                candidates.push_back(item_type_id);
        for_each_single_copy_without_it(
            direction, full, candidates,
            [&](ItemTypeId item_type_id, const std::function<Length(Length)>& largest_achievable_without_it) {
                Length& length = x ? item(item_type_id).rect.x : item(item_type_id).rect.y;
                const Length slack = full - length;
                if (slack <= 0)
                    return;
                // What the other items can fill of the slack; the rest no item can ever use.
                const Length fillable = largest_achievable_without_it(slack);
                // With full = 10 and length 6 the slack is 4. If the other items reach at most 3
                // within it, the length becomes 10 - 3 = 7; if they reach 4, the item keeps its
                // size.
                if (fillable < slack) {
                    length = full - fillable;
                    changed = true;
                }
            });
    }
    return changed;
}

// An item of exactly the bin's size leaves no room for anything else, so all its copies are fixed
// together. When the bins do not suffice for all of them, the type stays as it is.
bool Reduction::fix_bin_filling_items(Length w, Length h)
{
    bool changed = false;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        const ReductionItemType& state = item(item_type_id);
        if (state.removed)
            continue;
        const bool fills = state.rect == Rectangle{w, h};
        const bool fills_turned = !input_instance_.item_type(item_type_id).oriented && state.rect == Rectangle{h, w};
        if (!(fills || fills_turned) || !enough_bins_for(state.copies))
            continue;
        const ItemCount copies = state.copies;
        single_item_bins_.push_back({item_type_id, !fills, copies, take_all_copies(item_type_id)});
        changed = true;
    }
    return changed;
}

// Two oriented types that tile the bin exactly are fixed together as often as the scarcer one
// allows: with 5 and 3 copies, 3 pair bins are made and 2 copies stay in the instance.
bool Reduction::fix_bin_filling_pairs(Length w, Length h)
{
    bool changed = false;
    const ItemTypeId n = input_instance_.number_of_item_types();
    for (ItemTypeId i = 0; i < n; ++i) {
        if (item(i).removed || !input_instance_.item_type(i).oriented)
            continue;
        for (ItemTypeId j = 0; j < n; ++j) {
            if (j == i || item(j).removed || !input_instance_.item_type(j).oriented)
                continue;
            const ItemCount copies = std::min(item(i).copies, item(j).copies);
            if (!enough_bins_for(copies))
                continue;
            const Rectangle first = item(i).rect;
            const Rectangle second = item(j).rect;
            Point second_corner;
            // In a 10 × 6 bin, 4 × 6 and 6 × 6 stand side by side with the second at (4, 0); 10 ×
            // 2 and 10 × 4 are stacked with the second at (0, 2).
            if (h == first.y && h == second.y && w == first.x + second.x)
                second_corner = {first.x, 0};
            else if (w == first.x && w == second.x && h == first.y + second.y)
                second_corner = {0, first.y};
            else
                continue;
            PairBin bin{i, j, second_corner, copies, take_copy_contents(i, copies), take_copy_contents(j, copies)};
            remove_copies(i, copies);
            remove_copies(j, copies);
            pair_bins_.push_back(std::move(bin));
            changed = true;
            // The first partner ends the search for i, which may be used up by now. Copies left
            // over can still match as j of a later i.
            break;
        }
    }
    return changed;
}

bool Reduction::fix_edge_strips()
{
    if (number_of_fixed_bins() >= input_instance_.bin_type(0).copies)
        return false;
    const auto some_item_left = [this] {
        return std::any_of(items_.begin(), items_.end(),
                           [](const ReductionItemType& state) { return !state.removed && state.copies > 0; });
    };
    bool changed = false;
    // Each placement shrinks the free part and may make an earlier type fit it exactly, hence the
    // repeated passes. With 10 × 6 free, an oriented 7 × 4 item matches nothing until a 3 × 6
    // column leaves 7 × 6; it then becomes a row.
    for (bool placed_in_pass = true; placed_in_pass;) {
        placed_in_pass = false;
        for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
            const bool oriented = input_instance_.item_type(item_type_id).oriented;
            while (!item(item_type_id).removed && item(item_type_id).copies > 0) {
                // A copy as tall as the free part is a column at its left edge, one as wide as
                // it a row at its bottom edge: any packing can be rearranged to put it there.
                const Rectangle rect = item(item_type_id).rect;
                // The reference shrinks the member in place, while corner is a copy taken before
                // the offset moves: it is where this item goes.
                Rectangle& free = remaining_rect_;
                const Point corner = strips_offset_;
                bool rotate = false;
                if (rect.y == free.y) {
                    strips_offset_.x += rect.x;
                    free.x -= rect.x;
                } else if (!oriented && rect.x == free.y) {
                    rotate = true;
                    strips_offset_.x += rect.y;
                    free.x -= rect.y;
                } else if (rect.x == free.x) {
                    strips_offset_.y += rect.y;
                    free.y -= rect.y;
                } else if (!oriented && rect.y == free.x) {
                    rotate = true;
                    strips_offset_.y += rect.x;
                    free.y -= rect.x;
                } else {
                    break;
                }
                PlacedItems contents = std::move(take_copy_contents(item_type_id, 1).front());
                remove_copies(item_type_id, 1);
                first_bin_items_.push_back({item_type_id, corner, rotate, std::move(contents)});
                placed_in_pass = true;
                changed = true;
                // A negative side means the item was longer than the free part: 9 × 6 put into 7 ×
                // 6 leaves -2. A free part used up exactly is acceptable only if no item remains;
                // the copy just placed is already removed and does not count.
                if (free.x < 0 || free.y < 0 || ((free.x == 0 || free.y == 0) && some_item_left())) {
                    infeasible_ = true;
                    return true;
                }
            }
        }
    }
    return changed;
}

}  // namespace packing::rectangle
