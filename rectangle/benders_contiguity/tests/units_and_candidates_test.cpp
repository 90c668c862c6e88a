#include "rectangle/benders_contiguity/units_and_candidates.hpp"

#include "rectangle/instance/instance_builder.hpp"

#include <gtest/gtest.h>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

Instance knapsack(Length width, Length height, const std::vector<std::tuple<Length, Length, bool, ItemCount>>& items)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(width, height);
    for (const auto& [x, y, oriented, copies] : items) {
        const ItemTypeId id = builder.add_item_type(x, y, oriented);
        builder.set_item_type_copies(id, copies);
        builder.set_item_type_profit(id, static_cast<double>(x * y));
    }
    return builder.build();
}

TEST(CandidatePositions, FollowTheThresholdMirrorAndReductions)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Length>> entries;
        Length width;
        std::vector<std::vector<std::vector<Length>>> expected;
    };
    const std::vector<Case> cases = {
        // Threshold 7: only the left start 0; the right start 6 lies below the threshold.
        {"one copy alone", {{4}}, 10, {{{0}}}},
        {"no room", {{4}}, 0, {{{}}}},
        // Two copies, threshold 3: left start 0, right start 6 (the other's 4 mirrored).
        {"two copies", {{4}, {4}}, 10, {{{0, 6}}, {{0, 6}}}},
        // A 1 × 3, a 7 × 3 and a 4 × 3 in a 7 × 7 bin: threshold 4, and the short item keeps
        // its right start 6 beside the 4 × 3, which the only packings need.
        {"short item right", {{1}, {7}, {4}}, 7, {{{0, 6}}, {{0}}, {{0, 1}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::compute_candidate_positions(c.entries, c.width), c.expected) << c.name;
}

TEST(CandidatePositions, ReachableLengthsCountEachEntryOnce)
{
    EXPECT_EQ(detail::reachable_lengths({{3}, {5, 2}}, 10), (std::vector<Length>{0, 2, 3, 5, 8}));
    EXPECT_EQ(detail::reachable_lengths({{3}, {3}}, 5), (std::vector<Length>{0, 3}));
    EXPECT_EQ(detail::reachable_lengths({{}, {4}}, 3), (std::vector<Length>{0}));
}

TEST(UnitsAndCandidates, ListCandidatesPerCopyTypeAndUnit)
{
    // A 4 × 3 oriented item alone in a 10 × 10 bin, a square that may turn, and a type too long.
    const Instance instance = knapsack(10, 10, {{4, 3, true, 1}, {2, 2, false, 1}, {11, 2, true, 2}});
    const UnitsAndCandidates units = compute_units_and_candidates(instance, 0);
    ASSERT_EQ(units.item_copy_candidates.size(), 3U);
    ASSERT_EQ(units.item_copy_candidates[2].size(), 2U);
    EXPECT_TRUE(units.item_copy_candidates[2][0].empty());
    EXPECT_TRUE(units.item_type_candidates[2].empty());
    // The square gives both orientations at every start it gets.
    bool unrotated = false;
    bool rotated = false;
    for (const CandidateId id : units.item_copy_candidates[1][0])
        (units.candidates[static_cast<std::size_t>(id)].rotate ? rotated : unrotated) = true;
    EXPECT_TRUE(unrotated && rotated);
    EXPECT_EQ(units.unit_candidates.size(), 10U);
    for (std::size_t u = 0; u < units.unit_candidates.size(); ++u)
        for (const CandidateId id : units.unit_candidates[u]) {
            const Candidate& candidate = units.candidates[static_cast<std::size_t>(id)];
            EXPECT_LE(candidate.position, static_cast<Length>(u));
            EXPECT_GT(candidate.position + candidate.length, static_cast<Length>(u));
        }
}

TEST(UnitsAndCandidates, PlainNoGoodCutListsEveryCandidateOfTheCopies)
{
    const Instance instance = knapsack(10, 10, {{3, 3, true, 2}, {2, 5, true, 1}});
    const UnitsAndCandidates units = compute_units_and_candidates(instance, 0);
    const std::vector<Candidate> selected = {units.candidates[static_cast<std::size_t>(units.item_copy_candidates[0][0][0])],
                                             units.candidates[static_cast<std::size_t>(units.item_copy_candidates[0][1][0])],
                                             units.candidates[static_cast<std::size_t>(units.item_copy_candidates[1][0][0])]};
    const NoGoodCut cut = build_no_good_cut(instance, selected);
    EXPECT_EQ(cut.right_hand_side, 2);
    EXPECT_EQ(cut.candidate_ids.size(), units.candidates.size());
}

}  // namespace
}  // namespace packing::rectangle::onedimensional_contiguity
