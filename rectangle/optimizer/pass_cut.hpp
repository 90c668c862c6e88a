#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/quantities.hpp"

namespace packing::rectangle {

// Whether a packing under construction that has started `bins_started` bins and still has items
// of total area `area_left` to place can no longer beat a complete packing of `best_bins` bins
// (-1: none known yet): the items left need at least their area in bins of the largest type.
// Under BinPacking equal bins do not beat it; under BinPackingWithLeftovers they still may (with
// more space left over). Every other objective: false.
bool construction_cannot_improve(const Instance& instance, BinCount bins_started, Area area_left, BinCount best_bins);

}  // namespace packing::rectangle
