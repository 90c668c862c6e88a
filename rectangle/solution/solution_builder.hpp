#pragma once

#include "rectangle/solution/solution.hpp"

namespace packing::rectangle {

// Opens bins, places items (ids and rotation checked, geometry not), then computes every
// statistic once in `build`.
class SolutionBuilder {
public:
    explicit SolutionBuilder(const Instance& instance) : solution_(instance) {}

    BinPos add_bin(BinTypeId bin_type_id, BinCount copies);
    // Refuses (invalid argument) an unknown bin position or item type, and a rotated item
    // whose type may not turn; the builder is then unchanged.
    void add_item(BinPos bin_pos, ItemTypeId item_type_id, Point bl_corner, bool rotate);

    // Hands the solution over; the builder then holds an empty solution.
    Solution build();

private:
    Solution solution_;
};

}  // namespace packing::rectangle
