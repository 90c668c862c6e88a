/*
 * Tests how lattices are learned from a part's bitmap, from the request check to the final answer.
 * Parts small enough to work out by hand pin exact counts, densities and keys, and a large letter
 * covers a case where the plain grid has to survive many better-scoring rivals. The internal
 * candidate list and the second-vector search are also called directly, the latter against a
 * brute-force scan. Random parts come from a fixed seed, so a failure repeats as long as the order
 * of the draws is kept.
 */
#include "nesting/pattern/lattice_learning.hpp"
#include "bench/pattern/bench_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "nesting/pattern/detail/lattice_candidates.hpp"
#include "nesting/pattern/detail/second_vectors.hpp"
#include "nesting/pattern/pattern_learn.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using models::pattern_learn::Request;
using testing::filled;
using testing::learn_request;

// Folds success and failure into one string, so a single table can hold accepted and refused
// requests.
std::string outcome(const Request& request) {
  const StopFlag running{false};
  auto result = learn_patterns(request, running, {});
  return result ? std::string("ok") : result.error();
}

TEST(LatticeLearning, RefusesRequestsOutsideItsLimits) {
  const Request square = learn_request(filled(4, 4), 0);
  // Each case changes its own copy of the valid square, so the changes of one case cannot leak
  // into another.
  const auto with = [&](auto change) {
    Request r = square;
    change(r);
    return r;
  };
  struct Case {
    Request request;
    std::string_view expected;
  };
  // The limits are probed from both sides where that is cheap: 1001 pairs are refused and 1000
  // pass, area 16.5 exceeds the 16 cells of the 4 × 4 mask and 16 passes. An all-zero mask has its
  // own error, even with an area of 5. The 1131 × 1131 part gets past the request check and is
  // refused for the size of its pair scan.
  const Case cases[] = {
      {with([](Request& r) { r.w = 4097; }), kInvalidLearnRequest},
      {with([](Request& r) { r.h = 0; }), kInvalidLearnRequest},
      {with([](Request& r) { r.mask.pop_back(); }), kInvalidLearnRequest},
      {with([](Request& r) { r.mask[3] = 2; }), kInvalidLearnRequest},
      {with([](Request& r) { r.gap_px = 257; }), kInvalidLearnRequest},
      {with([](Request& r) { r.area = -1; }), kInvalidLearnRequest},
      {with([](Request& r) { r.area = std::numeric_limits<double>::quiet_NaN(); }), kInvalidLearnRequest},
      {with([](Request& r) { r.area = std::numeric_limits<double>::infinity(); }), kInvalidLearnRequest},
      {with([](Request& r) { r.area = 16.5; }), kInvalidLearnRequest},
      {with([](Request& r) { r.max_pairs = 1001; }), kInvalidLearnRequest},
      {with([](Request& r) { r.mask.assign(16, 0); }), kEmptyPatternMask},
      {with([](Request& r) { r.mask.assign(16, 0), r.area = 5; }), kEmptyPatternMask},
      {learn_request(filled(1131, 1131), 0), kPairScanTooLarge},
      {with([](Request& r) { r.max_pairs = 1000, r.area = 16, r.gap_px = 8; }), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.request), c.expected);
}

TEST(LatticeLearning, FullSquareTilesTheGrid) {
  const StopFlag running{false};
  std::vector<std::string> phases;
  // Progress must lie above 0 and at most 1 in each report; the phase names are copied because the
  // callback receives only a view.
  auto result = learn_patterns(learn_request(filled(10, 10), 0), running, [&](std::string_view phase, double progress) {
    EXPECT_GT(progress, 0.0);
    EXPECT_LE(progress, 1.0);
    phases.emplace_back(phase);
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->checks, 364u);  // xr = yr = 13: 27 × 14 offsets but the left half of row 0
  EXPECT_EQ(result->pairs.size(), 12u);
  // The first pair must carry the highest score in the list; the order of the rest is left open.
  EXPECT_EQ(result->pairs[0].score, std::max_element(result->pairs.begin(), result->pairs.end(), [](auto& a, auto& b) {
                                      return a.score < b.score;
                                    })->score);
  ASSERT_FALSE(result->macro_patterns.empty());
  for (const auto& p : result->macro_patterns) {
    EXPECT_EQ(p.tile_boxes.size(), 3u);
    EXPECT_EQ(p.tile_densities.size(), 3u);
    EXPECT_LE(p.density, 1.0);
  }
  // A 10 × 10 square can cover the plane completely, so the best lattice has to reach density 1
  // exactly, and the loop above rules out values beyond it.
  EXPECT_EQ(result->macro_patterns[0].density, 1.0);
  EXPECT_GE(result->macro_patterns[0].base_score, result->macro_patterns.back().base_score);
  EXPECT_EQ(phases.front(), kPairScanPhase);
  EXPECT_NE(std::find(phases.begin(), phases.end(), kLargeTilePhase), phases.end());

  // The fallback grid is built alone here, without the search around it. Steps of 10 in x and y
  // give a cell of 100 for a part of 100 cells, hence density 1.
  auto mask = build_pattern_mask(filled(10, 10).cells, 10, 10, 0, running);
  detail::LatticeCandidates lattices(*mask, 100, 0);
  ASSERT_TRUE(lattices.add_safe_grid());
  ASSERT_EQ(lattices.found.size(), 1u);
  const detail::LatticeCandidate& grid = lattices.found[0];
  EXPECT_EQ(grid.v1, (Vector{10, 0}));
  EXPECT_EQ(grid.v2, (Vector{0, 10}));
  EXPECT_EQ(grid.density, 1.0);
  EXPECT_EQ(grid.contact, 0.0);
  EXPECT_EQ(grid.score, 1.0);
  EXPECT_EQ(grid.source, detail::kSafeGrid);
}

// The key must not depend on the sign or the order of the two vectors, or the same lattice would
// be kept twice. The component 3 is stored as 4, so the key holds rounded values, yet a shift of 3
// in the second vector still gives a different key.
TEST(LatticeLearning, DuplicateKeys) {
  EXPECT_EQ(detail::lattice_key({10, 3}, {0, 10}), detail::lattice_key({-10, -3}, {0, 10}));
  EXPECT_EQ(detail::lattice_key({10, 3}, {0, 10}), (std::array<std::int64_t, 4>{10, 4, 0, 10}));
  EXPECT_EQ(detail::lattice_key({0, 10}, {10, 3}), detail::lattice_key({10, 3}, {0, -10}));
  EXPECT_NE(detail::lattice_key({10, 0}, {0, 10}), detail::lattice_key({10, 0}, {3, 10}));
}

// The flag is up before the call, so the run has to end with the stop error and not with an empty
// answer.
TEST(LatticeLearning, StopEndsTheRun) {
  StopFlag stop{true};
  EXPECT_EQ(learn_patterns(learn_request(filled(8, 8), 1), stop, {}).error(), kPatternStopped);
}

// The second vectors found by walking out from the densest cells are those of scanning the
// whole line and sorting it stably by density.
TEST(LatticeLearning, SecondVectorsMatchTheSortedScan) {
  const StopFlag running{false};
  std::mt19937 random(99);
  for (int n = 0; n < 40; ++n) {
    const testing::Bitmap part = testing::random_bitmap(random, 16);
    // Cycles the gap through 0, 1 and 2 px.
    const std::int32_t r = n % 3;
    auto mask = build_pattern_mask(part.cells, part.w, part.h, r, running);
    ASSERT_TRUE(mask);
    // Takes 30 to 100 percent of the set cells as the area, so the density limits cut the line at
    // varying places.
    const double area = static_cast<double>(std::count(part.cells.begin(), part.cells.end(), 1)) *
                        std::uniform_real_distribution<double>(0.3, 1.0)(random);
    std::uniform_int_distribution<std::int32_t> coordinate(-20, 20);
    for (int t = 0; t < 30; ++t) {
      // Every fourth vector is made horizontal: values from −20 to 20 divided by 100 become 0. The
      // cell is then |a.dx · s|, so s and −s tie in density, which tests the order of equals.
      const Vector a{coordinate(random), coordinate(random) / (t % 4 == 0 ? 100 : 1)};
      const auto line = t % 2 ? detail::StepLine::row : detail::StepLine::column;
      const std::int32_t fixed = std::uniform_int_distribution<std::int32_t>(1, 25)(random);
      const std::int32_t reach = 30;
      struct Scanned {
        Vector v;
        double density;
      };
      std::vector<Scanned> scan;
      for (std::int32_t s = -reach; s <= reach; ++s) {
        const Vector b = line == detail::StepLine::row ? Vector{s, fixed} : Vector{fixed, s};
        const double cell = std::abs(static_cast<double>(a.dx) * b.dy - static_cast<double>(a.dy) * b.dx);
        // Parallel vectors span a cell of 0; the floor of 1 keeps the division defined.
        const double d = area / std::max(cell, 1.0);
        // A cell of 0.985 times the area has density 1 / 0.985, about 1.015, which lies within the
        // 1.02 bound.
        if ((b.dx || b.dy) && !pattern_collides_at(*mask, b.dx, b.dy) && cell >= 0.985 * area && d <= 1.02)
          scan.push_back({b, d});
      }
      // The scan runs upwards from −30, so a stable sort puts the lower s first among equal
      // densities. With a = (10, 0), s = −12 and s = 12 both span 120, and −12 must come first.
      std::stable_sort(scan.begin(), scan.end(), [](const Scanned& x, const Scanned& y) { return x.density > y.density; });
      std::vector<Vector> expected;
      for (std::size_t i = 0; i < std::min<std::size_t>(8, scan.size()); ++i) expected.push_back(scan[i].v);
      EXPECT_EQ(detail::densest_second_vectors(*mask, area, a, line, fixed, reach), expected);
    }
  }
}

}  // namespace
}  // namespace brennholt::pattern

namespace brennholt::pattern {
namespace {

// The 300 px bench Z nests along its diagonal so well that more than 420 lattices outscore the
// plain grid, and every one of them fails the large tiles: the grid must still be answered.
TEST(LatticeLearning, ADiagonalLetterStillAnswersItsPlainGrid) {
  const StopFlag running{false};
  const bench::BenchPart z = bench::letter_part(10, 300);
  for (const std::size_t gap : {0u, 2u}) {
    const models::pattern_learn::Request request{static_cast<std::size_t>(z.raster.w),
                                                 static_cast<std::size_t>(z.raster.h), z.raster.cells, gap, 0, 36};
    auto result = learn_patterns(request, running, {});
    ASSERT_TRUE(result) << result.error();
    ASSERT_FALSE(result->macro_patterns.empty()) << "gap " << gap;
    // The mask is built anew for the same gap, so the answered lattices are checked apart from the
    // run that found them.
    PatternMask mask = *build_pattern_mask(z.raster.cells, z.raster.w, z.raster.h, static_cast<std::int32_t>(gap), running);
    for (const auto& p : result->macro_patterns) EXPECT_TRUE(lattice_is_clear(mask, p.v1, p.v2, 8, 8));
  }
}

}  // namespace
}  // namespace brennholt::pattern
