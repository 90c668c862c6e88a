/*
 * Checks how a lattice with fractional vectors is moved to nearby whole-pixel ones. First come the
 * candidates for a single vector, then the ranked pairs made for a small bar, and last the refused
 * inputs. The pairs are not compared with a fixed list but tested for what they must keep: their
 * order, a cell area close to the raw one and the gap between copies.
 */
#include "nesting/pattern/pattern_refit.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nesting/pattern/pattern_raster_variants.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using models::StrictPoint;
using models::pattern_refit::Basis;

TEST(PatternRefit, CandidatesNearARawVector) {
  const auto near_axis = refit_candidates({-31.82, 0.71});
  struct Expected {
    double x, y, dist;
    std::string_view label;
  };
  // The four grid points are the whole corners around the raw vector, sorted by distance: (-32, 1)
  // is 0.18 and 0.29 away, which gives 0.341. The axis candidate (-32, 0) equals a grid point and
  // is not listed twice.
  const Expected expected[] = {{-31.82, 0.71, 0, "raw"},     {-32, 1, 0.341, "grid"}, {-32, 0, 0.732, "grid"},
                               {-31, 1, 0.870, "grid"},      {-31, 0, 1.085, "grid"}};
  ASSERT_EQ(near_axis.size(), std::size(expected));
  for (std::size_t i = 0; i < near_axis.size(); ++i) {
    EXPECT_EQ(near_axis[i].x, expected[i].x);
    EXPECT_EQ(near_axis[i].y, expected[i].y);
    EXPECT_NEAR(near_axis[i].dist, expected[i].dist, 0.0005);
    EXPECT_EQ(near_axis[i].label, expected[i].label);
  }
  // For a whole vector each candidate falls on the vector itself, which leaves one. A zero vector
  // cannot span a lattice, so instead of it come the unit steps along the two axes.
  const auto whole = refit_candidates({23, 0});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].label, "raw");
  const auto zero = refit_candidates({0, 0});
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].label, "axis-y0");
  EXPECT_EQ(zero[0].x, 1.0);
  EXPECT_EQ(zero[1].label, "axis-x0");
  EXPECT_EQ(zero[1].y, 1.0);
  EXPECT_EQ(refit_candidates({0.3, -40.4}).size(), 5u);  // raw and four grid points; the axis repeats them
}

// The cell holds one copy, a 20 × 6 bar with a pad of 2, so only the two vectors decide whether
// copies keep the gap.
RefitRequest bar_request(StrictPoint v1, StrictPoint v2) {
  return {v1, v2, {Basis{0, 0, 0}}, {testing::raw_variant(testing::filled(20, 6), 2)}};
}

TEST(PatternRefit, RankedPairsThatKeepTheGap) {
  const StopFlag running{false};
  // Both vectors are whole already, and the answer is an empty list, not an error.
  EXPECT_TRUE(refit_pattern(bar_request({23, 0}, {0, 31}), running).value().empty());

  // A 20 × 6 bar with gap 2 on a slightly drifted lattice: (23.4, 0.6) and (0.7, 8.8).
  auto pairs = refit_pattern(bar_request({23.4, 0.6}, {0.7, 8.8}), running);
  ASSERT_TRUE(pairs) << pairs.error();
  ASSERT_FALSE(pairs->empty());
  EXPECT_LE(pairs->size(), kRefitPairs);
  std::vector<Variant> variants = {testing::raw_variant(testing::filled(20, 6), 2)};
  ASSERT_TRUE(prepare_pattern_rasters(variants, running));
  for (std::size_t k = 0; k < pairs->size(); ++k) {
    const RefitPair& p = (*pairs)[k];
    if (k > 0) {
      EXPECT_GE(p.rank, (*pairs)[k - 1].rank);
    }
    // The raw cell area is 205.92 - 0.42 = 205.5, so a pair may differ from it by 3.5 percent,
    // about 7.19. The fixed 2 would take over only for cells smaller than about 57.
    const double det = std::abs(p.v1.x * p.v2.y - p.v1.y * p.v2.x), raw = 23.4 * 8.8 - 0.6 * 0.7;
    EXPECT_LE(std::abs(det - raw), std::max(0.035 * raw, 2.0));
    // Each pair gets a budget of its own, so the steps of earlier pairs do not add up against
    // later ones.
    PatternRasterBudget budget(running);
    // With one copy per cell, every neighbour is a whole combination of the vectors, so comparing
    // the origin with 48 of them covers the lattice nearby. The copy at (0, 0) is the origin
    // itself and would collide.
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) {
        if (i == 0 && j == 0) continue;
        const Item origin{0, 0, 0, 0, 0, 0, {}, 0};
        const Item copy{0, 0, i * p.v1.x + j * p.v2.x, i * p.v1.y + j * p.v2.y, 0, 0, {}, 0};
        EXPECT_FALSE(pattern_pair_collides(origin, copy, 0, variants, budget).value()) << i << " " << j;
      }
  }
  // Too close: the bars would touch within the gap, so nothing survives.
  EXPECT_TRUE(refit_pattern(bar_request({20.4, 0.2}, {0.3, 6.6}), running).value().empty());
}

// An empty or oversized basis is refused as a limit, while a copy that names a variant outside the
// list, or a vector that is too long, is refused as bad input. A raised stop flag ends an
// otherwise valid request with the stop error.
TEST(PatternRefit, Limits) {
  const StopFlag running{false};
  RefitRequest none = bar_request({23.4, 0.6}, {0.7, 8.8});
  none.basis.clear();
  EXPECT_EQ(refit_pattern(none, running).error(), kInvalidRefitLimits);
  RefitRequest many = bar_request({23.4, 0.6}, {0.7, 8.8});
  many.basis.assign(129, Basis{0, 0, 0});
  EXPECT_EQ(refit_pattern(many, running).error(), kInvalidRefitLimits);
  RefitRequest beyond = bar_request({23.4, 0.6}, {0.7, 8.8});
  beyond.basis[0].variant = 1;
  EXPECT_EQ(refit_pattern(beyond, running).error(), kInvalidRefitInput);
  RefitRequest far = bar_request({2e7, 0.6}, {0.7, 8.8});
  EXPECT_EQ(refit_pattern(far, running).error(), kInvalidRefitInput);
  StopFlag stop{true};
  EXPECT_EQ(refit_pattern(bar_request({23.4, 0.6}, {0.7, 8.8}), stop).error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
