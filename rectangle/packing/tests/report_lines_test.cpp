/*
 * Compares the complete text of the bound lines for an ordinary gap and for zero primal values.
 */
#include "rectangle/packing/report_lines.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace packing {
namespace {

TEST(PackingReportLines, PrintBoundsWritesPrimalDualAndGap)
{
    std::ostringstream bins;
    print_bounds(bins, 23, std::int64_t{4}, std::int64_t{3});
    EXPECT_EQ(bins.str(), "Primal bound:          4\n"
                          "Dual bound:            3\n"
                          "Gap:                   25%\n");

    std::ostringstream zero_primal;
    // Width 6 is shorter than the two bound labels, which stay whole, while the five characters of
    // "Gap: " get one blank of padding.
    print_bounds(zero_primal, 6, 0.0, 2.5);
    EXPECT_EQ(zero_primal.str(), "Primal bound: 0\nDual bound: 2.5\nGap:  100%\n");

    std::ostringstream both_zero;
    print_bounds(both_zero, 0, std::int64_t{0}, std::int64_t{0});
    EXPECT_EQ(both_zero.str(), "Primal bound: 0\nDual bound: 0\nGap: 0%\n");
}

}  // namespace
}  // namespace packing
