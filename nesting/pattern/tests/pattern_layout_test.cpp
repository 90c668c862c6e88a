/*
 * Checks how a layout request is sorted by its angle, lattice vectors and variants, and what the
 * refit does to the vectors that place the copies. The tests change one valid bar request at a
 * time. A quarter turn keeps the request's own vectors and must come without variants; at another
 * angle, a lattice near the axes needs a raster of the turned part to be refitted against.
 */
#include "nesting/pattern/pattern_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using models::pattern_fit::Basis;

// A 20 × 6 bar with gap 2 on a 240 × 120 sheet, the lattice as the workbench turned it.
LayoutRequest bar_layout(double angle, models::StrictPoint v1, models::StrictPoint v2) {
  LayoutRequest r;
  r.angle = angle;
  r.fit.part_w = 20;
  r.fit.part_h = 6;
  r.fit.family_count = 1000;
  r.fit.sheet_w = 240;
  r.fit.sheet_h = 120;
  r.fit.v1 = v1;
  r.fit.v2 = v2;
  r.fit.basis = {Basis{0, 0, angle, 20, 6, std::nullopt}};
  r.fit.phase_grid = 4;
  return r;
}

// Takes its own copy, so a caller can go on using the request; "ok" stands for success.
std::string error_of(LayoutRequest r) {
  const StopFlag running{false};
  auto result = run_pattern_layout(std::move(r), running);
  return result ? std::string("ok") : result.error();
}

TEST(PatternLayout, QuarterTurnsAndNearAxisVectors) {
  EXPECT_TRUE(is_quarter_turn(90));
  EXPECT_TRUE(is_quarter_turn(450));
  EXPECT_TRUE(is_quarter_turn(-270));
  EXPECT_TRUE(is_quarter_turn(360.0000000001));
  EXPECT_FALSE(is_quarter_turn(30));
  // The smaller components decide: 0.7 and 0 pass here, while 1.5 on both vectors does not.
  EXPECT_TRUE(is_near_axis({100, 0.7}, {0, 80}));
  EXPECT_FALSE(is_near_axis({100, 1.5}, {1.5, 80}));
  EXPECT_FALSE(is_near_axis({NAN, 3}, {3, INFINITY}));

  // 450 is 360 + 90, so it counts as a quarter turn and the variant is refused.
  LayoutRequest turned = bar_layout(450, {23, 0}, {0, 9});
  turned.variants = {testing::raw_variant(testing::filled(20, 6), 2)};
  EXPECT_EQ(error_of(turned), kUnexpectedLayoutVariants);
  EXPECT_EQ(error_of(bar_layout(30, {100, 0.7}, {0, 80})), kMissingLayoutVariants);
  EXPECT_EQ(error_of(bar_layout(30, {100, 1.5}, {1.5, 80})), "ok");

  // The grid set by bar_layout stays on, so this request carries a centre beside it; the next has
  // a list and no grid.
  LayoutRequest centred = bar_layout(0, {23, 0}, {0, 9});
  centred.fit.phase_center = {{0, 0}};
  EXPECT_EQ(error_of(centred), kInvalidLayoutRequest);
  LayoutRequest listed = bar_layout(0, {23, 0}, {0, 9});
  listed.fit.phase_grid.reset();
  listed.fit.phases = {{0, 0}};
  EXPECT_EQ(error_of(listed), kInvalidLayoutRequest);
  EXPECT_EQ(error_of(bar_layout(1e8, {23, 0}, {0, 9})), kInvalidLayoutRequest);
  EXPECT_EQ(error_of(bar_layout(0, {23, NAN}, {0, 9})), "Invalid Pattern vector");
}

TEST(PatternLayout, RefitsATurnedLatticeToWholePixels) {
  const StopFlag running{false};
  // Plain: the request's own vectors.
  auto plain = run_pattern_layout(bar_layout(0, {23, 0}, {0, 9}), running);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->refit_applied);
  EXPECT_EQ(plain->fit_v1, (models::StrictPoint{23, 0}));
  EXPECT_EQ(plain->count, plain->placed.size());
  EXPECT_TRUE(plain->phase_fu.has_value());

  // A lattice drifted by a small turn: the refit finds vectors that fit at least as many copies.
  const testing::Bitmap bar = testing::filled(20, 6);
  LayoutRequest drifted = bar_layout(2, {22.99, 0.8}, {-0.3, 8.99});
  drifted.variants = {testing::raw_variant(testing::turned(bar, 2), 2)};
  // The basis box must follow the turned raster: at 2 degrees the width is 20 · cos + 6 · sin ≈
  // 20.2, rounded up to 21, and the height ≈ 6.7 becomes 7.
  drifted.fit.basis[0].w = drifted.variants[0].w;
  drifted.fit.basis[0].h = drifted.variants[0].h;
  auto refitted = run_pattern_layout(drifted, running);
  ASSERT_TRUE(refitted) << refitted.error();
  EXPECT_TRUE(refitted->refit_applied);
  // At least one vector is a whole-pixel candidate (the other may stay raw).
  const auto whole = [](models::StrictPoint v) { return v.x == std::floor(v.x) && v.y == std::floor(v.y); };
  EXPECT_TRUE(whole(refitted->fit_v1) || whole(refitted->fit_v2));
  // Angle 0 switches the refit off while vectors and boxes stay the same, so the capacities
  // compare like with like. The variants must go, since a quarter turn refuses them.
  LayoutRequest unrefitted = drifted;
  unrefitted.angle = 0;
  unrefitted.variants.clear();
  auto raw = run_pattern_layout(unrefitted, running);
  ASSERT_TRUE(raw);
  EXPECT_GE(refitted->capacity, raw->capacity);
}

}  // namespace
}  // namespace brennholt::pattern
