/*
 * Rules out a bin packing under construction once an area bound shows that it cannot beat the best
 * known one.
 */
#include "rectangle/optimizer/pass_cut.hpp"

#include <algorithm>

namespace packing::rectangle {

bool construction_cannot_improve(const Instance& instance, BinCount bins_started, Area area_left, BinCount best_bins)
{
    const Objective objective = instance.objective();
    if (best_bins < 0 || (objective != Objective::BinPacking && objective != Objective::BinPackingWithLeftovers))
        return false;
    Area largest_bin_area = 0;
    for (const BinType& bin_type : instance.bin_types())
        largest_bin_area = std::max(largest_bin_area, bin_type.area());
    if (largest_bin_area <= 0)
        return false;
    // Rounds up: with 2 bins started, area 250 left and a largest bin of 100, 2 + 349 / 100 gives
    // 5 bins.
    const BinCount needed = bins_started + (std::max<Area>(area_left, 0) + largest_bin_area - 1) / largest_bin_area;
    return objective == Objective::BinPacking ? needed >= best_bins : needed > best_bins;
}

}  // namespace packing::rectangle
