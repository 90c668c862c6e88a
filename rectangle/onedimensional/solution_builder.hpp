#pragma once

#include "rectangle/onedimensional/solution.hpp"

namespace packing::onedimensional {

// Opens bins and appends items to them (ids checked), then computes every statistic once in
// `build`, bin by bin.
class SolutionBuilder {
public:
    explicit SolutionBuilder(const Instance& instance) : solution_(instance) {}

    // Refuses (invalid argument) an unknown bin type.
    BinPos add_bin(BinTypeId bin_type_id, BinCount copies);
    // Refuses (invalid argument) a bin position that was not added, or an unknown item type;
    // the builder is then unchanged.
    void add_item(BinPos bin_pos, ItemTypeId item_type_id);

    // Hands the solution over; the builder then holds an empty solution.
    Solution build();

private:
    Solution solution_;
};

}  // namespace packing::onedimensional
