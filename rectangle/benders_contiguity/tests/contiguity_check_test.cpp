/*
 * Runs check_contiguity_selection on hand-made selections, on an expired timer and on 3000 small
 * random selections. A returned placement is judged by valid_placement, which tests the geometry
 * itself, so no particular y has to match in the random rounds. brute_force_feasible settles
 * whether a placement exists there, and status 0 or 1 must agree with it.
 */
#include "rectangle/benders_contiguity/contiguity_check.hpp"

#include <gtest/gtest.h>

#include <random>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

opttools::Timer unlimited() { return {}; }

// Every item inside the bin and no two items that share a unit share a height.
bool valid_placement(Length height, const std::vector<IntervalItem>& items, const std::vector<Length>& y)
{
    if (y.size() != items.size())
        return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (y[i] < 0 || y[i] + items[i].height > height)
            return false;
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            // Both intervals are half-open, so touching is no overlap: positions 0 and 2 with
            // length 2 give 2 < 2, which is false.
            const bool x_overlap = items[i].position < items[j].position + items[j].length
                                   && items[j].position < items[i].position + items[i].length;
            const bool y_overlap = y[i] < y[j] + items[j].height && y[j] < y[i] + items[i].height;
            if (x_overlap && y_overlap)
                return false;
        }
    }
    return true;
}

// Tries every y of every item: the oracle for small cases.
bool brute_force_feasible(Length height, const std::vector<IntervalItem>& items, std::vector<Length>& y, std::size_t i)
{
    if (i == items.size())
        return valid_placement(height, items, y);
    // An item taller than the bin gets no value at all, so the search returns false for it.
    for (Length value = 0; value + items[i].height <= height; ++value) {
        y[i] = value;
        bool clash = false;
        // Only pairs with earlier items are tested; entries of y after i may hold leftovers from
        // other branches and are not read here.
        for (std::size_t j = 0; j < i && !clash; ++j)
            clash = !valid_placement(height, {items[i], items[j]}, {y[i], y[j]});
        if (!clash && brute_force_feasible(height, items, y, i + 1))
            return true;
    }
    return false;
}

TEST(ContiguityCheck, ExamplesGiveTheirStatusAndPositions)
{
    struct Case {
        const char* name;
        Length width;
        Length height;
        std::vector<IntervalItem> items;
        std::int32_t status;
    };
    // Items read position, length, height. In the second case all three cover unit 1, where 5 + 5
    // + 5 exceeds 10.
    const std::vector<Case> cases = {
        {"two halves stacked", 2, 10, {{0, 2, 5}, {0, 2, 5}}, 0},
        {"three halves over one unit", 3, 10, {{0, 2, 5}, {1, 2, 5}, {1, 1, 5}}, 1},
        {"apart in x", 6, 10, {{0, 2, 7}, {2, 2, 9}, {4, 2, 10}}, 0},
        {"merge to the right", 4, 10, {{0, 2, 10}, {2, 2, 5}}, 0},
        {"nothing", 4, 10, {}, 0},
    };
    for (const Case& c : cases) {
        const ContiguityCheckResult result = check_contiguity_selection(c.width, c.height, c.items, unlimited());
        EXPECT_EQ(result.status, c.status) << c.name;
        if (result.status == 0) {
            EXPECT_TRUE(valid_placement(c.height, c.items, result.y)) << c.name;
        }
    }
    // The indices 2 and 3 tie these checks to the order of the table above.
    const auto apart = check_contiguity_selection(6, 10, cases[2].items, unlimited());
    EXPECT_EQ(apart.y, (std::vector<Length>{0, 0, 0}));
    const auto merged = check_contiguity_selection(4, 10, cases[3].items, unlimited());
    EXPECT_EQ(merged.y, (std::vector<Length>{0, 0}));
}

TEST(ContiguityCheck, ExpiredTimerInterrupts)
{
    opttools::Timer expired;
    // The selection itself is feasible, as the first table case shows, so status 2 can only come
    // from the timer.
    expired.time_limit = 0;
    const ContiguityCheckResult result = check_contiguity_selection(2, 10, {{0, 2, 5}, {0, 2, 5}}, expired);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.y.empty());
}

TEST(ContiguityCheck, AgreesWithBruteForceOnSmallSelections)
{
    std::mt19937_64 generator(7);
    for (int round = 0; round < 3000; ++round) {
        const Length width = std::uniform_int_distribution<Length>(1, 6)(generator);
        // Six items with at most six heights each keep the enumeration within 6^6 = 46656
        // assignments a round.
        const Length height = std::uniform_int_distribution<Length>(2, 6)(generator);
        const auto count = std::uniform_int_distribution<int>(1, 6)(generator);
        std::vector<IntervalItem> items;
        for (int i = 0; i < count; ++i) {
            const Length length = std::uniform_int_distribution<Length>(1, width)(generator);
            const Length position = std::uniform_int_distribution<Length>(0, width - length)(generator);
            items.push_back({position, length, std::uniform_int_distribution<Length>(1, height)(generator)});
        }
        // The recursion writes y[i] in place, so the vector needs its full size beforehand.
        std::vector<Length> y(items.size(), 0);
        const bool feasible = brute_force_feasible(height, items, y, 0);
        const ContiguityCheckResult result = check_contiguity_selection(width, height, items, unlimited());
        // An interrupted check, status 2, fails here too.
        ASSERT_EQ(result.status, feasible ? 0 : 1) << "round " << round;
        if (feasible) {
            ASSERT_TRUE(valid_placement(height, items, result.y)) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace packing::rectangle::onedimensional_contiguity
