#pragma once

// Subset-row cuts of a packing master problem, whose columns are bins: rows 0 to B - 1 are the
// bin types, row B + j is item type j. For a set S of item types with one copy each, a bin
// holding q of them has coefficient floor(q / 2), and the cut asks that the sum of coefficient
// times column value stay at most floor(|S| / 2): two bins that share an item of S cannot both
// be taken. The linear relaxation often spreads such items over fractional bins; these cuts
// forbid that.

#include "rectangle/columngeneration/cut.hpp"
#include "rectangle/columngeneration/solution.hpp"
#include "rectangle/packing/quantities.hpp"

#include <vector>

namespace packing {

// The payload of a subset-row cut: the item type ids of S, increasing, without repeats.
struct SubsetRowCutExtra {
    std::vector<ItemTypeId> item_type_ids;
};

// The name that marks a cut as a subset-row cut.
inline constexpr const char* kSubsetRowCutName = "subset_row";

// The violated subset-row cuts of a relaxation solution, most violated first: sets of three
// built from item pairs that share fractional bins, and sets of five and seven grown from the
// heaviest pairs. Only item types with `single_copy` set can be members. Bounded by fixed
// limits (10000 triples, 200 pairs, a beam of 10 sets, 10000 cuts).
std::vector<columngeneration::CutPtr> separate_subset_row_cuts(const columngeneration::Solution& solution,
                                                               BinTypeId number_of_bin_types,
                                                               const std::vector<bool>& single_copy);

// floor(q / 2), q being how many item types of the cut a bin holds at least one copy of.
double subset_row_coefficient(const SubsetRowCutExtra& cut, const std::vector<ItemCount>& bin_item_copies);

}  // namespace packing
