#pragma once

#include "rectangle/instance/geometry.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/opttools/timer.hpp"
#include "rectangle/packing/quantities.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace packing::rectangle {

// One item of a block: its type, its bottom-left corner relative to the block's, and whether
// it is turned by 90 degrees.
struct BlockItem {
    ItemTypeId item_type_id = -1;
    Length x = 0;
    Length y = 0;
    bool rotate = false;
};

// What the maximal-spaces search places: copies of item types in a fixed arrangement. An
// elementary block is a grid of one item type in one orientation; the others put two blocks
// side by side or one above the other.
struct Block {
    Rectangle rect;
    Area item_area = 0;
    Profit profit = 0;
    Weight weight = 0;
    std::vector<double> resource_consumptions;  // one per resource of the bin type
    bool elementary = false;
    ItemTypeId item_type_id = -1;  // elementary blocks only
    bool rotated = false;          // elementary blocks only
    // (item type id, copies), ascending by item type id.
    std::vector<std::pair<ItemTypeId, ItemCount>> item_type_copies;
    std::vector<BlockItem> items;
    ItemCount number_of_items = 0;
};

// The blocks of one bin type; a block id is a position here.
using BlockList = std::vector<Block>;

// The block lists of every bin type, indexed by bin type id. At most `maximum_number_of_blocks`
// blocks per bin type (-1: no limit), the most promising ones, best first. With a timer, the
// generation ends early, with the blocks kept so far, once the timer says to end.
std::vector<BlockList> compute_blocks(const Instance& instance, std::int32_t maximum_number_of_blocks,
                                      const opttools::Timer* timer = nullptr);

BlockList compute_bin_type_blocks(const Instance& instance, BinTypeId bin_type_id,
                                  std::int32_t maximum_number_of_blocks, const opttools::Timer* timer = nullptr);

}  // namespace packing::rectangle
