/*
 * Checks search_relative_pairs, which sets a second raster beside a first one and ranks the
 * offsets it finds. One-pixel parts make the offsets, box densities and scores easy to work out by
 * hand, while a larger pair of shapes is measured again pixel by pixel. The dot tests share one
 * valid request and change fields of it, so an outcome can be traced to the change. Refused
 * requests and a raised stop flag must come back as errors, not as empty lists.
 */
#include "nesting/pattern/pattern_relative.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using models::PatternPair;
using models::pattern_relative::Request;
using models::pattern_relative::Seed;

// Both rasters are a single set pixel, with angle 90, area 1, gap 0, no seed, radius 0 and step 1.
// The request is valid as it stands, which the refusal test relies on.
Request dots(bool loose = false, std::size_t limit = 24) {
  return {1, 1, {1}, 1, 1, {1}, 90, 1, 0, std::nullopt, 0, 1, loose, limit};
}

std::expected<std::vector<PatternPair>, std::string> search(Request request) {
  const StopFlag running{false};
  return search_relative_pairs(std::move(request), running);
}

TEST(RelativePairs, TwoDotsTouchSideBySideAndAbove) {
  auto strict = search(dots());
  ASSERT_TRUE(strict) << strict.error();
  ASSERT_GE(strict->size(), 2u);
  EXPECT_LE(strict->size(), kStrictPairLimit);
  EXPECT_EQ(std::make_pair((*strict)[0].dx, (*strict)[0].dy), std::make_pair(1, 0));
  EXPECT_EQ(std::make_pair((*strict)[1].dx, (*strict)[1].dy), std::make_pair(0, 1));
  for (const PatternPair& p : *strict) {
    // Turning a pair of equal dots round swaps offset d for -d, so one half plane covers them all:
    // dy above 0, or dy equal to 0 with dx above 0.
    EXPECT_GE(p.dy, 0);
    EXPECT_FALSE(p.dy == 0 && p.dx <= 0);
    // The window reaches variant width + gap + 4 to the left, which is 1 + 0 + 4 = 5 for dots.
    EXPECT_LE(std::abs(p.dx), 5);
    EXPECT_LE(p.dy, 5);
    EXPECT_EQ(p.angle, 90.0);
    ASSERT_TRUE(p.contact && p.score);
    EXPECT_DOUBLE_EQ(*p.score, p.density + 0.2 * *p.contact + 0.08 * p.inter);
  }
  // Two touching dots fill their 2 × 1 or 1 × 2 box completely, hence a density of 1.
  EXPECT_EQ((*strict)[0].density, 1.0);
  EXPECT_EQ((*strict)[0].pre, 1.0);
  EXPECT_EQ((*strict)[1].density, 1.0);

  auto loose = search(dots(true, 5));
  ASSERT_TRUE(loose) << loose.error();
  EXPECT_EQ(loose->size(), 5u);
  for (std::size_t i = 0; i < loose->size(); ++i) {
    // Loose pairs carry no contact or score, so their order can rest only on pre.
    EXPECT_FALSE((*loose)[i].contact || (*loose)[i].score);
    if (i > 0) {
      EXPECT_GE((*loose)[i - 1].pre, (*loose)[i].pre);
    }
  }
  // Loose mode keeps centres more than 2.2 pixels apart: (0, 1) is too near (1, 0).
  EXPECT_EQ(std::make_pair((*loose)[0].dx, (*loose)[0].dy), std::make_pair(1, 0));
  EXPECT_NE(std::make_pair((*loose)[1].dx, (*loose)[1].dy), std::make_pair(0, 1));
}

TEST(RelativePairs, SeededWindows) {
  // Radius 0 around a whole-pixel centre is that one offset; around half pixels, a 2 × 2 block.
  Request at = dots();
  at.seed = Seed{3, 2};
  auto one = search(at);
  ASSERT_TRUE(one) << one.error();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(std::make_pair((*one)[0].dx, (*one)[0].dy), std::make_pair(3, 2));
  at.seed = Seed{3.5, 2.5};
  at.loose = true;
  // Four offsets are in the window, far below this limit, so a single result comes from the
  // separation rule and not from the cap.
  at.limit = 64;
  auto block = search(at);
  ASSERT_TRUE(block) << block.error();
  EXPECT_EQ(block->size(), 1u);  // all four lie within 2.2 pixels of the first

  Request wide = dots(true, 1);
  wide.seed = Seed{0.5, 0.5};
  // The span runs from floor(0.5 - 999) = -999 to ceil(0.5 + 999) = 1000, which is 2000 values per
  // axis.
  wide.radius = 999;  // 2000 × 2000 points: exactly the limit
  EXPECT_TRUE(search(wide));
  wide.seed = Seed{0, 0};
  wide.radius = 1000;  // 2001 × 2001
  EXPECT_EQ(search(wide).error(), kRelativeScanTooLarge);
}

TEST(RelativePairs, RefusesParametersOutsideTheirBounds) {
  // Each change is applied to a fresh valid request, so a refusal is due to that change alone.
  const auto with = [](auto change) {
    Request r = dots();
    change(r);
    return search(std::move(r));
  };
  const std::vector<std::expected<std::vector<PatternPair>, std::string>> refused = {
      with([](Request& r) { r.limit = 0; }),
      with([](Request& r) { r.limit = 65; }),
      with([](Request& r) { r.xy_step = 0; }),
      with([](Request& r) { r.xy_step = 65; }),
      with([](Request& r) { r.gap_px = 257; }),
      with([](Request& r) { r.area = 1.5; }),
      with([](Request& r) { r.area = 0; }),
      with([](Request& r) { r.mask = {2}; }),
      with([](Request& r) { r.variant_mask = {0}; }),
      with([](Request& r) { r.variant_w = 2; }),
      with([](Request& r) { r.angle = 1e8; }),
      with([](Request& r) { r.radius = 10001; }),
      with([](Request& r) { r.seed = Seed{NAN, 0}; }),
      with([](Request& r) { r.seed = Seed{0, 1'000'001}; }),
  };
  for (const auto& result : refused) EXPECT_EQ(result.error(), kInvalidRelativeRequest);
  // The highest accepted values, one below the 65, 65 and 257 refused above.
  EXPECT_TRUE(with([](Request& r) { r.limit = 64, r.xy_step = 64, r.gap_px = 256; }));
}

// Every pair keeps the gap, pixel by pixel, lies on the step grid, and keeps the step's
// separation from the other pairs.
TEST(RelativePairs, GapAndStepShapeTheScan) {
  const testing::Bitmap bar = testing::ell(6, 4, 2), turned = testing::filled(3, 7);
  const std::int64_t gap = 2;
  Request request{6, 4, bar.cells, 3, 7, turned.cells, 90, 12, gap, std::nullopt, 0, 2, false, 24};
  auto pairs = search(request);
  ASSERT_TRUE(pairs) << pairs.error();
  ASSERT_FALSE(pairs->empty());
  for (std::size_t i = 0; i < pairs->size(); ++i) {
    const PatternPair& p = (*pairs)[i];
    EXPECT_EQ((p.dx + 9) % 2, 0);  // the window starts at -(3 + 2 + 4) and steps by 2
    // Brute-force check, independent of the search: the smallest squared distance between any set
    // pixel of the bar and any pixel of the moved rectangle. The rectangle is filled, so only the
    // bar's cells need a test.
    std::int64_t nearest = INT64_MAX;
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 6; ++x)
        for (std::int32_t v = 0; v < 7; ++v)
          for (std::int32_t u = 0; u < 3; ++u)
            if (bar.cells[static_cast<std::size_t>(y * 6 + x)]) {
              const std::int64_t ddx = u + p.dx - x, ddy = v + p.dy - y;
              nearest = std::min(nearest, ddx * ddx + ddy * ddy);
            }
    // Strictly greater: with gap 2, a squared distance of 4 is too close, while 5 (2 across, 1
    // down) passes.
    EXPECT_GT(nearest, gap * gap) << p.dx << ", " << p.dy;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_GT(std::hypot(p.dcx - (*pairs)[j].dcx, p.dcy - (*pairs)[j].dcy), 2.8);
    if (i > 0) {
      EXPECT_GE(*(*pairs)[i - 1].score, *p.score);
    }
  }
}

TEST(RelativePairs, StopEndsTheSearch) {
  // The flag is up before the call, so even this tiny search must report the stop instead of its
  // pairs.
  StopFlag stop{true};
  EXPECT_EQ(search_relative_pairs(dots(), stop).error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
