#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/solution/solution.hpp"

#include <array>
#include <utility>
#include <vector>

namespace packing::rectangle {

// (item type id, copies) pairs of one bin.
using BinContent = std::vector<std::pair<ItemTypeId, ItemCount>>;
// Three item type ids in increasing order; repetitions allowed.
using Triplet = std::array<ItemTypeId, 3>;

// Where `place_triplet` puts the three copies.
struct TripletPlacement {
    bool fits = false;
    std::array<Point, 3> corners;
    std::array<bool, 3> rotations{};
};

// Tries one row, one column and the six arrangements of two items beside one for every choice
// of orientations (the unrotated ones first); the first that fits.
TripletPlacement place_triplet(const ItemType& a, const ItemType& b, const ItemType& c, const BinType& bin_type);

// True when no arrangement fits the three item types in the bin type.
bool triplet_is_incompatible(const ItemType& a, const ItemType& b, const ItemType& c, const BinType& bin_type);

// One bin of the bin type holding the three copies of `selected_items`, or a solution without
// bins when they cannot be placed. Raises invalid_argument unless the copies sum to 3.
Solution find_triplet_placement(const Instance& instance, BinTypeId bin_type_id, const BinContent& selected_items);

// The triplets of the content's item types that cannot share a bin of the bin type, testing
// only those whose smallest widths exceed the bin's width or whose smallest heights exceed its
// height.
std::vector<Triplet> find_incompatible_triplets(const Instance& instance, BinTypeId bin_type_id,
                                                const BinContent& content);

}  // namespace packing::rectangle
