// The basis search: request ranges, reasons, previews, the probe's sample step, and the
// candidate's keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <nlohmann/json.hpp>

#include "nesting/pattern/pattern_basis.hpp"
#include "nesting/pattern/pattern_rotation.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

// Two copies of a w × h bar side by side, centres in the motif raster.
BasisRequest bar_motif(std::int32_t w, std::int32_t h, std::size_t gap) {
  // The pair is drawn as one solid 2w × h block, so r.w is twice the parameter w: bar_motif(10, 6,
  // 0) gives a 20 × 6 raster with all 120 cells set.
  const Bitmap bar = testing::filled(2 * w, h);
  BasisRequest r;
  r.w = static_cast<std::size_t>(bar.w);
  r.h = static_cast<std::size_t>(bar.h);
  r.mask = bar.cells;
  r.gap_px = gap;
  r.item_area = 2.0 * w * h;
  // For w = 10 and h = 6 the centres are (5, 3) and (15, 3). The second entry's 180 and r.angle
  // state the same turn, so change them together.
  r.basis = {{w / 2.0, h / 2.0, 0}, {1.5 * w, h / 2.0, 180}};
  r.angle = 180;
  r.contact = 0.5;
  r.inter = 0.25;
  r.window_px = 120;
  r.res_mm = 0.25;
  return r;
}

// Each case spoils one field of a valid request, so the refusal can be traced to that field. All
// cases expect the same error, and only the case name in the message tells them apart.
TEST(PatternBasis, RefusesRequestsOutsideTheirRanges) {
  const StopFlag running{false};
  const BasisRequest good = bar_motif(10, 6, 1);
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(BasisRequest&);
  };
  const Case cases[] = {
      {"all-zero mask", [](BasisRequest& r) { std::fill(r.mask.begin(), r.mask.end(), 0); }},
      {"mask value 2", [](BasisRequest& r) { r.mask[3] = 2; }},
      {"one basis entry", [](BasisRequest& r) { r.basis.pop_back(); }},
      {"three basis entries", [](BasisRequest& r) { r.basis.push_back(r.basis.front()); }},
      {"contact 1.5", [](BasisRequest& r) { r.contact = 1.5; }},
      {"windowPx 0", [](BasisRequest& r) { r.window_px = 0; }},
      {"resMm 0", [](BasisRequest& r) { r.res_mm = 0; }},
      {"itemArea above 2wh", [](BasisRequest& r) { r.item_area = std::nextafter(2.0 * r.w * r.h, 1e300); }},
      {"gap 257", [](BasisRequest& r) { r.gap_px = 257; }},
  };
  for (const Case& c : cases) {
    BasisRequest r = good;
    c.change(r);
    auto result = search_pattern_basis(r, running);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), kInvalidBasisRequest) << c.name;
  }
  // The raster is 20 × 6, so the limit is 240. Exactly 240 passes here, while the table has the
  // next double above it refused: the bound is inclusive.
  BasisRequest full = good;
  full.item_area = 2.0 * full.w * full.h;
  EXPECT_TRUE(search_pattern_basis(full, running)) << "itemArea = 2·w·h is accepted";
}

// The bars fill their raster and the gap is 0, so a perfect tiling exists, for example with the
// steps (20, 0) and (0, 6). That fixes the expected density and coverage without fixing which of
// the equivalent vector pairs the search returns.
TEST(PatternBasis, FindsTheTightLatticeOfABarPairAndWritesEveryKey) {
  const StopFlag running{false};
  BasisRequest r = bar_motif(10, 6, 0);
  r.debug = true;
  auto result = search_pattern_basis(r, running);
  ASSERT_TRUE(result) << result.error();
  // A search can succeed without a candidate and give a reason instead, so both levels are checked
  // before the candidate is read.
  ASSERT_TRUE(result->candidate) << result->reason;
  EXPECT_EQ(result->reason, "");
  EXPECT_GE(result->repeat_vectors, 2u);
  EXPECT_NEAR(result->candidate->density, 1.0, 1e-9) << "a 20 × 6 motif tiles the plane";
  EXPECT_NEAR(result->candidate->probe.blended, 1.0, 1e-9);
  ASSERT_FALSE(result->previews.empty());
  EXPECT_LE(result->previews.size(), 4u);

  // ordered_json keeps the keys in the order they were written. Plain nlohmann::json sorts them by
  // name, and the key lists below would no longer match.
  const auto text = nlohmann::ordered_json::parse(write_basis_result(*result));
  std::vector<std::string> keys;
  for (const auto& item : text.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"candidate", "previews", "repeatVectors", "reason"}));
  std::vector<std::string> candidate_keys;
  for (const auto& item : text["candidate"].items()) candidate_keys.push_back(item.key());
  EXPECT_EQ(candidate_keys,
            (std::vector<std::string>{"v1", "v2", "basis", "basisCount", "relativeAngle", "density", "contact", "inter",
                                      "tileDensity", "tileDensityAvg", "tileDensityMin", "tileDensities", "score",
                                      "baseScore", "cellArea", "source", "micro16Density", "windowDensity",
                                      "windowAvg", "windowMin", "windowPhases", "windowDisplayPhase",
                                      "windowDisplayDensity", "angleProbeScore"}));
  EXPECT_EQ(text["candidate"]["source"], "ANGLE16 DIRECT BASIS2");
  EXPECT_EQ(text["candidate"]["relativeAngle"], 180.0);
  EXPECT_EQ(text["candidate"]["contact"], 0.5);

  r.debug = false;
  auto quiet = search_pattern_basis(r, running);
  ASSERT_TRUE(quiet);
  EXPECT_TRUE(quiet->previews.empty()) << "previews only with debug";
  // Exact equality: collecting previews must not change the winning score even by a rounding step.
  EXPECT_EQ(quiet->candidate->score, result->candidate->score);
}

// The winner is chosen by score but the previews by probing order, so the winner need not be among
// them. The preview scores are therefore only bounded by the winner's and not compared with each
// other.
TEST(PatternBasis, PreviewsAreTheFirstFourProbedWhateverTheirScores) {
  const StopFlag running{false};
  BasisRequest r = bar_motif(12, 5, 2);
  r.debug = true;
  auto result = search_pattern_basis(r, running);
  ASSERT_TRUE(result && result->candidate);
  ASSERT_EQ(result->previews.size(), 4u);
  // The candidates are probed in density order, so the previews' densities never rise.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_GE(result->previews[i - 1].density, result->previews[i].density);
  for (const auto& p : result->previews) EXPECT_LE(p.score, result->candidate->score);
}

TEST(PatternBasis, AReasonIsASuccessWithEveryKeyWritten) {
  BasisResult reasoned;
  reasoned.reason = std::string(kNotEnoughRepeatVectors);
  const auto text = nlohmann::json::parse(write_basis_result(reasoned));
  EXPECT_TRUE(text["candidate"].is_null());
  EXPECT_EQ(text["previews"], nlohmann::json::array());
  EXPECT_EQ(text["repeatVectors"], 0);
  EXPECT_EQ(text["reason"], "not enough repeat vectors");
}

TEST(PatternBasis, ProbeStepAndNonFiniteNumbers) {
  // From 0.01 to 10 the resolution grows a thousandfold while the step only shrinks from 80 to 2,
  // so the step is not simply proportional over the whole range.
  EXPECT_EQ(basis_sample_step(0.01), 80);
  EXPECT_EQ(basis_sample_step(10), 2);
  EXPECT_EQ(basis_sample_step(0.25), 16);
  BasisCandidate c;
  c.basis = {{1, 2, 0}, {3, 4, 90}};
  c.density = std::nan("");
  const nlohmann::json value = basis_candidate_value(c);
  // nlohmann::json stores a NaN as a number and prints it as null only in dump. This check
  // therefore demands that the null is already in the value.
  EXPECT_TRUE(value["density"].is_null());
  EXPECT_NE(value.dump().find("\"density\":null"), std::string::npos);
}

TEST(PatternBasis, BlockDensityAndProbeOfAPlainGrid) {
  const StopFlag running{false};
  BasisRequest r = bar_motif(10, 6, 0);
  auto mask = build_pattern_mask(r.mask, 20, 6, 0, running);
  ASSERT_TRUE(mask);
  EXPECT_DOUBLE_EQ(*basis_block_density(r, *mask, {20, 0}, {0, 6}, 4, 2), 1.0);
  // Every row of the motif is 20 cells wide, so a step of 19 makes neighbours share one column.
  // Overlap gives no density at all, not a lower one.
  EXPECT_FALSE(basis_block_density(r, *mask, {19, 0}, {0, 6}, 4, 2)) << "copies 19 px apart overlap";
  // The counter is handed in and added to, so successive probes can share one work limit.
  std::uint64_t counter = 0;
  auto probe = probe_pattern_basis(r, {20, 0}, {0, 6}, running, counter);
  ASSERT_TRUE(probe);
  for (double c : probe->phases) EXPECT_DOUBLE_EQ(c, 1.0);
  EXPECT_GT(counter, 0u);
  auto sparse = probe_pattern_basis(r, {40, 0}, {0, 6}, running, counter);
  ASSERT_TRUE(sparse);
  // Half of each 40 × 6 cell is filled. In the terms of the plain walk below, step 16 and side 120
  // put samples at x = 8, 24, up to 104. Unshifted, 4 of these 7 columns hit; shifted by half of
  // v1, 3 of 7 do, and the four phases average to 0.5.
  EXPECT_NEAR(sparse->mean, 0.5, 0.1);
}

// The probe as a plain walk: every lattice point of every sample computed in doubles and
// counted as it is tried. Answers the four phase coverages and the steps.
std::pair<std::array<double, 4>, std::uint64_t> literal_probe(const BasisRequest& r, Vector v1, Vector v2) {
  const double step = static_cast<double>(basis_sample_step(r.res_mm));
  // The window is rounded half up to whole pixels and is at least 24: 120.4 becomes 120, 10
  // becomes 24.
  const double side = std::max(std::floor(r.window_px + 0.5), 24.0);
  const double shortest = std::min(std::hypot(v1.dx, v1.dy), std::hypot(v2.dx, v2.dy));
  // The floor of 2 on the shortest vector keeps a zero vector from dividing by zero.
  const double reach = std::ceil(static_cast<double>(std::max(r.w, r.h)) / std::max(shortest, 2.0));
  // How many cells to look at on each side of the sample's own. A 20 px motif with a shortest step
  // of 20 gives 1 + 1 = 2; with a step of 6 it gives 4 + 1 = 5, capped at 3, so at most 7 × 7
  // offsets are tried per sample.
  const std::int64_t range = reach + 1 < 2 ? 1 : static_cast<std::int64_t>(std::min(reach + 1, 3.0));
  // Signed, so the order of the vectors does not matter to the floors below. Parallel vectors give
  // 0, and the divisions then yield infinities or NaN.
  const double det = static_cast<double>(v1.dx) * v2.dy - static_cast<double>(v1.dy) * v2.dx;
  const auto w = static_cast<std::int64_t>(r.w), h = static_cast<std::int64_t>(r.h);
  // Casting a NaN or an out-of-range double to an integer is undefined in C++. NaN becomes 0,
  // which may still land inside the raster, and infinities go to the ends of the 32-bit range. NaN
  // is tested first because clamp would pass it through.
  const auto whole = [](double v) {
    return std::isnan(v) ? 0 : static_cast<std::int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  std::array<double, 4> phases{};
  std::uint64_t steps = 0;
  // Shares of v1 and v2 by which the lattice is shifted: not at all, half of one, half of the
  // other, half of both.
  constexpr double kPhase[4][2] = {{0, 0}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}};
  for (int phase = 0; phase < 4; ++phase) {
    double sampled = 0, covered = 0;
    // Samples sit in the middle of their step squares: step 16 and side 120 give 8, 24, up to 104,
    // so 7 per axis and 49 per phase.
    for (double y = step / 2; y < side; y += step)
      for (double x = step / 2; x < side; x += step) {
        ++sampled;
        // The sample is moved back by the phase shift, which is the same as moving the lattice
        // forward.
        const double px = x - (kPhase[phase][0] * v1.dx + kPhase[phase][1] * v2.dx);
        const double py = y - (kPhase[phase][0] * v1.dy + kPhase[phase][1] * v2.dy);
        // Solves p = a·v1 + b·v2 by Cramer's rule. The floors name the cell holding the sample;
        // its neighbours are searched too because a motif can reach beyond its own cell.
        const double a = std::floor((px * v2.dy - py * v2.dx) / det), b = std::floor((py * v1.dx - px * v1.dy) / det);
        bool hit = false;
        // The walk ends at the first hit, so the step count depends on the visiting order.
        // Swapping the loops or reversing them would keep the coverage but change the steps.
        for (std::int64_t k = -range; k <= range && !hit; ++k)
          for (std::int64_t m = -range; m <= range && !hit; ++m) {
            // Counted before the test, so the step that hits is included.
            ++steps;
            const std::int64_t lx = whole(std::floor(px - (k + a) * v1.dx - (m + b) * v2.dx));
            const std::int64_t ly = whole(std::floor(py - (k + a) * v1.dy - (m + b) * v2.dy));
            hit = lx >= 0 && ly >= 0 && lx < w && ly < h && r.mask[static_cast<std::size_t>(ly * w + lx)] == 1;
          }
        if (hit) ++covered;
      }
    phases[static_cast<std::size_t>(phase)] = covered / sampled;
  }
  return {phases, steps};
}

// Compares coverage and work with the plain walk on random rasters and vectors. The fixed seed
// makes a reported case number repeatable.
TEST(PatternBasis, ProbeMatchesThePlainWalkStepForStep) {
  const StopFlag running{false};
  std::mt19937 random(2718);
  std::uniform_int_distribution<std::int32_t> component(-60, 60);
  for (int t = 0; t < 60; ++t) {
    const Bitmap motif = testing::random_bitmap(random, 40);
    // Supplies the fields that are not drawn at random. The raster, its size, the window and the
    // resolution, which are all the plain walk reads from the request, are replaced below.
    BasisRequest r = bar_motif(10, 6, 0);
    r.w = static_cast<std::size_t>(motif.w), r.h = static_cast<std::size_t>(motif.h), r.mask = motif.cells;
    // Values below 24 also exercise the smallest window side.
    r.window_px = std::uniform_real_distribution<double>(10, 200)(random);
    r.res_mm = std::uniform_real_distribution<double>(0.05, 2)(random);
    Vector v1{component(random), component(random)}, v2{component(random), component(random)};
    if (t % 10 == 0) v2 = {2 * v1.dx, 2 * v1.dy};  // no cell: the floors are not finite
    const auto [phases, steps] = literal_probe(r, v1, v2);
    std::uint64_t counter = 0;
    auto probe = probe_pattern_basis(r, v1, v2, running, counter);
    ASSERT_TRUE(probe) << "case " << t;
    // Each coverage is one count divided by another, so exact equality is a fair demand; a
    // tolerance could hide a single sample judged differently.
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(probe->phases[p], phases[p]) << "case " << t << " phase " << p;
    EXPECT_EQ(counter, steps) << "case " << t;
    // The work limit (500,000,000 steps) is passed by the last step exactly, not before.
    counter = 500'000'000 - steps;
    // If a probe takes 10,000 steps, the counter starts at 499,990,000 and ends on the limit,
    // which is allowed. Starting one higher must fail.
    EXPECT_TRUE(probe_pattern_basis(r, v1, v2, running, counter)) << "case " << t;
    counter = 500'000'000 - steps + 1;
    auto over = probe_pattern_basis(r, v1, v2, running, counter);
    ASSERT_FALSE(over) << "case " << t;
    EXPECT_EQ(over.error(), kBasisProbeWorkExceeded);
  }
}

TEST(PatternBasis, StopsWhenTheFlagIsUp) {
  const StopFlag stopped{true};
  // The same kind of request succeeds with the flag down, so the stop is the only cause of the
  // error.
  auto result = search_pattern_basis(bar_motif(10, 6, 0), stopped);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kPatternStopped);
}

TEST(PatternRotation, TurnsIntoTheBoxOfTheTurnedRectangle) {
  const auto trig = testing::trig_table();
  const StopFlag running{false};
  const Bitmap ell = testing::ell(10, 6, 2);
  // Angles are rounded to the nearest half degree and wrapped: 359.8 is 719.6 half steps, rounds
  // to 720 and becomes 0, while 0.2 is 0.4 steps and 0.3 is 0.6.
  EXPECT_EQ(half_degree_index(359.8), 0u);
  EXPECT_EQ(half_degree_index(-0.1), 0u);
  EXPECT_EQ(half_degree_index(0.2), 0u);
  EXPECT_EQ(half_degree_index(0.3), 1u);
  auto same = rotate_growth_variant(10, 6, ell.cells, trig, 360, running);
  ASSERT_TRUE(same);
  // A full turn must give back the mask cell for cell, without resampling losses.
  EXPECT_EQ(same->mask, ell.cells);
  auto quarter = build_angle_variant(10, 6, ell.cells, trig, 90, running);
  ASSERT_TRUE(quarter);
  EXPECT_EQ(quarter->width, 6u);
  EXPECT_EQ(quarter->height, 10u);
  const Bitmap expected = testing::quarter_turn(ell);
  EXPECT_EQ(quarter->mask, expected.cells);
  auto half = build_angle_variant(10, 6, ell.cells, trig, 45, running);
  ASSERT_TRUE(half);
  // 16 · 0.7071 is about 11.31, so the box is rounded up to 12 to hold the turned corners.
  EXPECT_EQ(half->width, 12u);  // ceil((10 + 6)·cos 45°)
  const StopFlag stopped{true};
  EXPECT_EQ(build_angle_variant(10, 6, ell.cells, trig, 45, stopped).error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
