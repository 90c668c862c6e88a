#include "rectangle/packing/powers_of_two.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace packing {
namespace {

TEST(PackingPowersOfTwo, LargestPowerOfTwoNotAbove)
{
    struct Case {
        double x;
        double expected;
    };
    const std::vector<Case> cases = {
        {8.0, 4.0},  // (1, 2] above 2
        {9.0, 8.0},
        {2.5, 2.0},
        {2.0, 1.0},
        {1.0, 1.0},
        {1.5, 1.0},
        {0.5, 0.5},  // [1, 2) below 1
        {0.3, 0.25},
        {0.75, 0.5},
        {1e6, 524288.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {0.0, 1.0},   // no power of two brings these into range: no endless halving either
        {-3.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(largest_power_of_two_not_above(c.x), c.expected) << c.x;
}

}  // namespace
}  // namespace packing
