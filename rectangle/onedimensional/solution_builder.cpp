/*
 * Writes bins and items straight into a Solution's bin list and leaves its totals and flags alone
 * until build, so items may be added to the open bins in any order.
 */
#include "rectangle/onedimensional/solution_builder.hpp"

#include "rectangle/packing/signed_error.hpp"

namespace packing::onedimensional {

BinPos SolutionBuilder::add_bin(BinTypeId bin_type_id, BinCount copies)
{
    solution_.check_bin_type_id(__PRETTY_FUNCTION__, bin_type_id);
    SolutionBin bin;
    bin.bin_type_id = bin_type_id;
    bin.copies = copies;
    solution_.bins_.push_back(std::move(bin));
    return solution_.number_of_different_bins() - 1;
}

void SolutionBuilder::add_item(BinPos bin_pos, ItemTypeId item_type_id)
{
    if (bin_pos < 0 || bin_pos >= solution_.number_of_different_bins())
        throw_invalid_argument(__PRETTY_FUNCTION__, "");
    solution_.check_item_type_id(__PRETTY_FUNCTION__, item_type_id);
    solution_.bins_[static_cast<std::size_t>(bin_pos)].items.push_back({item_type_id, 0});
}

Solution SolutionBuilder::build()
{
    // Goes in bin order, because used_length_ follows the last bin with items.
    for (BinPos bin_pos = 0; bin_pos < solution_.number_of_different_bins(); ++bin_pos)
        solution_.update_indicators(bin_pos);
    Solution solution = std::move(solution_);
    // The moved-from solution is replaced by a fresh one on the same instance, so the builder can
    // be used again.
    solution_ = Solution(solution.instance());
    return solution;
}

}  // namespace packing::onedimensional
