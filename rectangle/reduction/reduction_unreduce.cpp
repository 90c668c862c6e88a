/*
 * Turns a solution of the reduced instance back into one of the input instance. The reduced bins
 * are replayed first, each placed copy being exchanged for the input copy it stands for, moved by
 * the strip offset and followed by whatever that copy carries. Items fixed at the edges then join
 * the last bin opened, so that step has to come after the replay. The bins that the reduction
 * filled by itself follow as new bins of type 0.
 */
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/reduction/reduction.hpp"
#include "rectangle/packing/signed_error.hpp"
#include "rectangle/solution/solution_builder.hpp"

#include <fmt/format.h>

namespace packing::rectangle {
namespace {

// Adds a placed item at its corner relative to `origin`, then what it carries relative to its
// own corner.
void place(SolutionBuilder& builder, BinPos bin_pos, const PlacedItem& placed, Point origin)
{
    // Corners add up on the way down: a child at {1, 2} inside a parent at {4, 3} lands at {5, 5}.
    const Point corner{origin.x + placed.bl_corner.x, origin.y + placed.bl_corner.y};
    builder.add_item(bin_pos, placed.item_type_id, corner, placed.rotate);
    for (const PlacedItem& child : placed.children)
        place(builder, bin_pos, child, corner);
}

void place_all(SolutionBuilder& builder, BinPos bin_pos, const PlacedItems& items, Point origin)
{
    for (const PlacedItem& placed : items)
        place(builder, bin_pos, placed, origin);
}

}  // namespace

Solution Reduction::unreduce_solution(const Solution& solution) const
{
    SolutionBuilder builder(input_instance_);
    // Copies of each reduced item type handed out so far, in the reduced solution's order.
    std::vector<std::size_t> next_copy(reduced_item_type_copies_.size(), 0);
    // Stays -1 while no bin has been opened, which the edge items test for below.
    BinPos last_bin_pos = -1;
    for (const SolutionBin& bin : solution.bins()) {
        for (BinCount copy = 0; copy < bin.copies; ++copy) {
            // Every copy gets its own bin: each stands for other input copies, with other contents.
            last_bin_pos = builder.add_bin(input_bin_type_ids_[at(bin.bin_type_id)], 1);
            for (const SolutionItem& reduced_item : bin.items) {
                const auto& copies = reduced_item_type_copies_.at(at(reduced_item.item_type_id));
                std::size_t& next = next_copy[at(reduced_item.item_type_id)];
                // A reduced type stands for a fixed list of input copies. Without this check the
                // next line would read past its end.
                if (next >= copies.size())
                    throw_logic_error(__PRETTY_FUNCTION__,
                                      fmt::format("reduced item type {} is placed more than {} times.",
                                                  reduced_item.item_type_id, copies.size()));
                const auto [item_type_id, item_copy] = copies[next++];
                const Point corner{reduced_item.bl_corner.x + strips_offset_.x,
                                   reduced_item.bl_corner.y + strips_offset_.y};
                builder.add_item(last_bin_pos, item_type_id, corner, reduced_item.rotate);
                const std::vector<PlacedItems>& contents = item(item_type_id).copy_contents;
                // An empty list means that no copy of the type carries anything; otherwise it is
                // indexed by the input copy number.
                if (!contents.empty())
                    place_all(builder, last_bin_pos, contents[at(item_copy)], corner);
            }
        }
    }

    // These corners already count from the input bin's corner, so strips_offset_ is not added.
    if (!first_bin_items_.empty()) {
        // The reduction may have placed everything itself, leaving no bin in the reduced solution.
        if (last_bin_pos == -1)
            last_bin_pos = builder.add_bin(0, 1);
        place_all(builder, last_bin_pos, first_bin_items_, {0, 0});
    }
    for (const SingleItemBin& bin : single_item_bins_) {
        for (BinCount copy = 0; copy < bin.copies; ++copy) {
            const BinPos bin_pos = builder.add_bin(0, 1);
            builder.add_item(bin_pos, bin.item_type_id, {0, 0}, bin.rotate);
            place_all(builder, bin_pos, bin.copy_contents[at(copy)], {0, 0});
        }
    }
    for (const PairBin& bin : pair_bins_) {
        for (BinCount copy = 0; copy < bin.copies; ++copy) {
            const BinPos bin_pos = builder.add_bin(0, 1);
            builder.add_item(bin_pos, bin.first_item_type_id, {0, 0}, false);
            place_all(builder, bin_pos, bin.first_copy_contents[at(copy)], {0, 0});
            // The second item's contents are relative to its own corner, so both calls use the
            // same origin.
            builder.add_item(bin_pos, bin.second_item_type_id, bin.second_bl_corner, false);
            place_all(builder, bin_pos, bin.second_copy_contents[at(copy)], bin.second_bl_corner);
        }
    }
    for (const PlacedItems& items : fixed_bins_)
        place_all(builder, builder.add_bin(0, 1), items, {0, 0});
    return builder.build();
}

}  // namespace packing::rectangle
