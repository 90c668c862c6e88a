#include "rectangle/packing/tolerant_comparison.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace packing {
namespace {

TEST(PackingTolerantComparison, StrictlyGreater)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a;
        double b;
        bool expected;
    };
    const std::vector<Case> cases = {
        {100.0, 100.0, false},
        {100.00005, 100.0, false},  // 5e-7 relative: equal
        {100.0, 100.00005, false},
        {100.001, 100.0, true},     // 1e-5 relative
        {100.0, 100.001, false},
        {1e-7, 0.0, true},          // against 0 the whole value is the relative difference
        {0.0, 0.0, false},
        {1.0, -1.0, true},
        {-1.0, -2.0, true},         // negative values compare by magnitude, not by sign
        {-2.0, -1.0, false},
        {-1.0, -1.0000005, false},
        {inf, 1.0, true},           // infinite scale: absolute difference
        {1.0, inf, false},
        {inf, inf, false},
        {nan, 1.0, false},
        {1.0, nan, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strictly_greater(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// "a exceeds b", measured against the smaller of the two.
TEST(PackingTolerantComparison, StrictlyLesser)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a;
        double b;
        bool expected;
    };
    const std::vector<Case> cases = {
        {100.0, 100.0, false},
        {100.00005, 100.0, false},  // 5e-7 relative to 100
        {100.001, 100.0, true},
        {100.0, 100.001, false},
        {1e-5, 0.0, true},          // against 0: absolute difference
        {1e-7, 0.0, false},
        {0.0, 1e-5, false},
        {inf, 1.0, true},
        {1.0, inf, false},
        {inf, inf, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strictly_lesser(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace packing
