/*
 * Checks with a table that human_number prints three decimals and a suffix per power of a
 * thousand, that 999999.9 rounds up into 1.000 M, and that values beyond the last suffix, Y,
 * simply grow.
 */
#include "tivver/optimizer/human_number.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tivver::optimizer {
namespace {

TEST(HumanNumber, ScalesByPowersOfAThousand) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.000"},         {4.0371, "4.037"},          {999.4, "999.400"},
      {1000.0, "1.000 K"},    {1234567.0, "1.235 M"},     {-2500.0, "-2.500 K"},
      {999999.9, "1.000 M"},  {3e24, "3.000 Y"},          {4e27, "4000.000 Y"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(human_number(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace tivver::optimizer
