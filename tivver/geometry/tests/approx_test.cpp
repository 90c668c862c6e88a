/*
 * Pins down when nearly equal floats count as equal for approx_eq, and how approx_cmp and
 * approx_le treat such pairs and NaN. ulps_above supplies inputs a chosen number of representable
 * steps apart, which places the cases right at the limit: 4 steps are still equal, 5 are not.
 */
#include "tivver/geometry/approx.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tivver::geometry {
namespace {

// Steps go toward +infinity, so a negative value shrinks in magnitude: four steps from -1000 end
// just above it.
float ulps_above(float value, int count) {
  for (int i = 0; i < count; ++i) value = std::nextafter(value, std::numeric_limits<float>::infinity());
  return value;
}

TEST(ApproxEq, FollowsEqualityToleranceAndUlpRules) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float a;
    float b;
    bool expected;
  };
  const Case cases[] = {
      {1.0f, 1.0f + 1.1920929e-7f, true},
      {1000.0f, ulps_above(1000.0f, 4), true},
      {1000.0f, ulps_above(1000.0f, 5), false},
      {-1000.0f, ulps_above(-1000.0f, 4), true},
      {1e-8f, -1e-8f, true},          // absolute tolerance across zero
      {0.0f, -0.0f, true},
      {1e-6f, -1e-6f, false},         // opposite sides of zero, beyond the tolerance
      {kInf, kInf, true},
      {kInf, -kInf, false},
      {kNaN, kNaN, true},             // same bit pattern: zero ulps apart
      {kNaN, 1.0f, false},
  };
  // Both argument orders are checked, because the result must not depend on which value comes
  // first.
  for (const Case& c : cases) {
    EXPECT_EQ(approx_eq(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(approx_eq(c.b, c.a), c.expected) << c.b << " vs " << c.a;
  }
}

TEST(ApproxCmp, OrdersOnlyWhatIsNotApproximatelyEqual) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(approx_cmp(1.0f, 2.0f), std::partial_ordering::less);
  EXPECT_EQ(approx_cmp(2.0f, 1.0f), std::partial_ordering::greater);
  EXPECT_EQ(approx_cmp(1000.0f, ulps_above(1000.0f, 3)), std::partial_ordering::equivalent);
  EXPECT_EQ(approx_cmp(kNaN, 1.0f), std::partial_ordering::unordered);
  EXPECT_EQ(approx_cmp(1.0f, kNaN), std::partial_ordering::unordered);
  EXPECT_FALSE(approx_le(kNaN, 1.0f));
  // Two steps too large still passes as less or equal, since the values count as equal; five steps
  // do not.
  EXPECT_TRUE(approx_le(ulps_above(5.0f, 2), 5.0f));
  EXPECT_FALSE(approx_le(ulps_above(5.0f, 5), 5.0f));
}

}  // namespace
}  // namespace tivver::geometry
