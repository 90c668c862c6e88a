#pragma once

#include "rectangle/instance/instance.hpp"

#include <cstdint>
#include <vector>

// The one-dimensional contiguity relaxation of a single bin: the bin's x-axis is cut into unit
// slices, every item copy keeps its x-extent as a run of units, and its height only counts as
// a capacity per unit (items may be sliced along y). Every packing gives a selection of the
// relaxation, so a selection proved impossible here is impossible as rectangles too.
namespace packing::rectangle::onedimensional_contiguity {

using CandidateId = std::int64_t;

// One placement of one item copy along x.
struct Candidate {
    ItemTypeId item_type_id = -1;
    ItemCount copy = 0;
    Length position = 0;  // first unit covered
    bool rotate = false;
    Length length = 0;  // units covered
    Length height = 0;  // height taken along y
};

// The candidates of one bin type; a candidate id is an index into `candidates`, numbered the
// same for every call on the same instance, so cuts of one call stay valid for the next.
struct UnitsAndCandidates {
    std::vector<Candidate> candidates;
    // Per item type, per copy: the copy's candidates in id order.
    std::vector<std::vector<std::vector<CandidateId>>> item_copy_candidates;
    // Per item type: its candidates in id order.
    std::vector<std::vector<CandidateId>> item_type_candidates;
    // Per unit: the candidates covering it, in id order.
    std::vector<std::vector<CandidateId>> unit_candidates;
};

// A selection respects the cut when at most `right_hand_side` of its candidates are listed.
struct NoGoodCut {
    std::vector<CandidateId> candidate_ids;
    std::int32_t right_hand_side = 0;
};

// The answer of a solver of the relaxation: 0 a selection, 1 no selection exists (the
// rectangle instance is infeasible too), 2 no answer (time ran out or nothing found).
struct OnedimensionalContiguityResult {
    std::int32_t status = 2;
    double value = 0;  // profit of the selection under Knapsack, else 0
    std::vector<Candidate> candidates;
    // The solver proved the selection best: only then is `value` a bound for the instance.
    bool optimal = false;
};

UnitsAndCandidates compute_units_and_candidates(const Instance& instance, BinTypeId bin_type_id);

// Forbids selecting all the selected item copies together, wherever they are placed.
NoGoodCut build_no_good_cut(const Instance& instance, const std::vector<Candidate>& selected);
NoGoodCut build_no_good_cut(const UnitsAndCandidates& units, const std::vector<Candidate>& selected);

namespace detail {

// The start positions of every (entry, orientation): an entry is an item copy with the lengths
// of its kept orientations. Starts reachable as sums of the other entries' lengths, split at a
// threshold: left-justified below it, right-justified (mirrored sums) from it on. Some packing
// uses only these starts whenever any packing exists, whatever the threshold.
std::vector<std::vector<std::vector<Length>>> compute_candidate_positions(
    const std::vector<std::vector<Length>>& entries, Length width);

// Ascending totals from 0 to `limit` that a subset of the entries makes, each entry
// contributing one of its lengths.
std::vector<Length> reachable_lengths(const std::vector<std::vector<Length>>& entries, Length limit);

}  // namespace detail

}  // namespace packing::rectangle::onedimensional_contiguity
