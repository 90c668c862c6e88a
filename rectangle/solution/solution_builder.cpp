/*
 * Collects bins and items in a private Solution without touching its statistics, then computes
 * them in one pass when build is called. Friend access lets it push straight into the bin list, so
 * items can still be added to an earlier bin after later ones are opened.
 */
#include "rectangle/solution/solution_builder.hpp"

#include "rectangle/packing/signed_error.hpp"

#include <fmt/format.h>

namespace packing::rectangle {

BinPos SolutionBuilder::add_bin(BinTypeId bin_type_id, BinCount copies)
{
    SolutionBin bin;
    bin.bin_type_id = bin_type_id;
    bin.copies = copies;
    solution_.bins_.push_back(std::move(bin));
    return solution_.number_of_different_bins() - 1;
}

void SolutionBuilder::add_item(BinPos bin_pos, ItemTypeId item_type_id, Point bl_corner, bool rotate)
{
    // The checks run before the push, so a refused call leaves the bins as they were.
    if (bin_pos < 0 || bin_pos >= solution_.number_of_different_bins())
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'bin_pos'; bin_pos: {}; number_of_different_bins(): {}.", bin_pos,
                                           solution_.number_of_different_bins()));
    const Instance& instance = solution_.instance();
    if (item_type_id < 0 || item_type_id >= instance.number_of_item_types())
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'item_type_id'; item_type_id: {}.", item_type_id));
    if (rotate && instance.item_type(item_type_id).oriented)
        throw_invalid_argument(__PRETTY_FUNCTION__, fmt::format("item type {} cannot be rotated.", item_type_id));
    solution_.bins_[static_cast<std::size_t>(bin_pos)].items.push_back({item_type_id, bl_corner, rotate});
}

Solution SolutionBuilder::build()
{
    // Runs only now because a bin's statistics may be added once, when its items are complete.
    for (BinPos bin_pos = 0; bin_pos < solution_.number_of_different_bins(); ++bin_pos)
        solution_.update_indicators(bin_pos);
    Solution solution = std::move(solution_);
    // The instance is read from the new object, since the old one has been moved from. The builder
    // can then start another packing of the same instance.
    solution_ = Solution(solution.instance());
    return solution;
}

}  // namespace packing::rectangle
