/*
 * Helpers that let a test drive a branching scheme by hand: they build its parameters, look up or
 * list the candidate insertions of a node, turn a chosen candidate into a child node, and reduce a
 * node's skyline to plain triples that can be compared and printed. A test starts from a node such
 * as the scheme's root, checks a candidate, places it, and goes on from the returned child.
 */
#pragma once

#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace packing::rectangle::testing {

using Insertion = BranchingScheme::Insertion;
using NodePtr = BranchingScheme::NodePtr;
using UncoveredItem = BranchingScheme::UncoveredItem;

inline BranchingScheme::Parameters scheme_parameters(Direction direction = Direction::X, GuideId guide_id = 0)
{
    BranchingScheme::Parameters parameters;
    parameters.direction = direction;
    parameters.guide_id = guide_id;
    return parameters;
}

// The child of `parent` for `insertion`, which must be one of the parent's candidates.
inline NodePtr place(BranchingScheme& scheme, const NodePtr& parent, const Insertion& insertion)
{
    const std::vector<Insertion>& candidates = scheme.insertions(parent);
    // EXPECT does not leave the function, so after a miss the child is still built from an
    // insertion the scheme did not offer.
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), insertion), candidates.end())
        << "not a candidate: item " << insertion.item_type_id << " rotate " << insertion.rotate << " at ("
        << insertion.x << ", " << insertion.y << ") new bin " << static_cast<int>(insertion.new_bin);
    return std::make_shared<const BranchingScheme::Node>(scheme.child_tmp(parent, insertion));
}

// Reports a miss as a return value where `place` records a test failure, so the caller can word
// its own message and stop its replay.
inline bool has_candidate(BranchingScheme& scheme, const NodePtr& parent, const Insertion& insertion)
{
    const std::vector<Insertion>& candidates = scheme.insertions(parent);
    return std::find(candidates.begin(), candidates.end(), insertion) != candidates.end();
}

// The candidates of one item type.
inline std::vector<Insertion> candidates_of(BranchingScheme& scheme, const NodePtr& parent, ItemTypeId item_type_id)
{
    std::vector<Insertion> result;
    for (const Insertion& insertion : scheme.insertions(parent))
        if (insertion.item_type_id == item_type_id)
            result.push_back(insertion);
    return result;
}

// The skyline as (ys, ye, xe) triples, bottom to top.
struct Band {
    Length ys;
    Length ye;
    Length xe;
    bool operator==(const Band&) const = default;
};

inline std::vector<Band> skyline(const NodePtr& node)
{
    std::vector<Band> bands;
    for (const UncoveredItem& band : node->uncovered_items)
        bands.push_back({band.ys, band.ye, band.xe});
    return bands;
}

// Argument-dependent lookup finds this operator, so GoogleTest prints a mismatch in the form `[0,
// 5) xe 3`.
inline std::ostream& operator<<(std::ostream& os, const Band& band)
{
    return os << "[" << band.ys << ", " << band.ye << ") xe " << band.xe;
}

}  // namespace packing::rectangle::testing
