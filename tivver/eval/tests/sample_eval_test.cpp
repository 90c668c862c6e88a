/*
 * Pins down the order used to choose between samples: the kind decides first (clear, then
 * colliding, then refused), and only within a kind do losses count, compared with a small
 * tolerance. In compare, less means better, and is_better must be false for a tie. A NaN loss ends
 * the process.
 */
#include "tivver/eval/sample_eval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tivver::eval {
namespace {

constexpr SampleEval clear(float loss) { return SampleEval::clear(loss); }
constexpr SampleEval colliding(float loss) { return SampleEval::colliding(loss); }
constexpr SampleEval refused() { return SampleEval::refused(); }

// Steps through neighbouring floats, which lets a case state its distance in representable values.
float floats_up(float value, int steps) {
  for (int i = 0; i < steps; ++i) value = std::nextafter(value, std::numeric_limits<float>::infinity());
  return value;
}

TEST(SampleEvalOrder, KindsFirstThenLossesWithTolerance) {
  using std::weak_ordering;
  struct Case {
    const char* name;
    SampleEval a, b;
    weak_ordering expected;
  };
  // Near 1000 neighbouring floats are about 0.00006 apart, so 4 steps already exceed the absolute
  // tolerance of 2^-23 and only the count of floats makes them equal; the fifth step breaks the
  // tie. Near zero it is the reverse: floats lie so densely that only the absolute tolerance can
  // make two losses equal.
  const Case cases[] = {
      {"clear with any loss beats colliding", clear(1e30f), colliding(0.0001f), weak_ordering::less},
      {"colliding beats refused", colliding(1e30f), refused(), weak_ordering::less},
      {"clear beats refused", clear(5), refused(), weak_ordering::less},
      {"refused values are equal", refused(), {SampleEvalKind::refused, 7}, weak_ordering::equivalent},
      {"colliding 1.0 and 1.0000001 are equal", colliding(1.0f), colliding(1.0000001f),
       weak_ordering::equivalent},
      {"smaller loss is better", colliding(1.0f), colliding(1.001f), weak_ordering::less},
      {"larger clear loss is worse", clear(80), clear(79), weak_ordering::greater},
      {"+0 and -0 are equal", clear(0.0f), clear(-0.0f), weak_ordering::equivalent},
      {"within 2^-23 absolute", clear(0.0f), clear(1.1920929e-7f), weak_ordering::equivalent},
      {"beyond 2^-23 near zero", clear(0.0f), clear(2.4e-7f), weak_ordering::less},
      {"4 floats apart are equal", clear(1000.0f), clear(floats_up(1000.0f, 4)),
       weak_ordering::equivalent},
      {"5 floats apart are not", clear(1000.0f), clear(floats_up(1000.0f, 5)), weak_ordering::less},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.name;
    // The order is antisymmetric.
    const weak_ordering reverse = c.expected == weak_ordering::less      ? weak_ordering::greater
                                  : c.expected == weak_ordering::greater ? weak_ordering::less
                                                                         : weak_ordering::equivalent;
    EXPECT_EQ(compare(c.b, c.a), reverse) << c.name;
  }
  EXPECT_TRUE(is_better(clear(3), colliding(0)));
  EXPECT_FALSE(is_better(colliding(1.0f), colliding(1.0000001f)));
}

TEST(SampleEvalOrderDeathTest, NanLossIsFatal) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is tried once on each side and in both kinds that carry a loss, so neither argument may go
  // unchecked.
  EXPECT_EXIT(compare(colliding(nan), colliding(1)), ::testing::ExitedWithCode(101),
              "sample loss is NaN");
  EXPECT_EXIT(compare(clear(1), clear(nan)), ::testing::ExitedWithCode(101), "sample loss is NaN");
}

}  // namespace
}  // namespace tivver::eval
