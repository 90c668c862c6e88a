// The staged motif search: request ranges, keys and cache limits, the cluster box, the
// vector scan's half plane, ranking, progress and records.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/record_reader.hpp"
#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/pattern_staged.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using models::PatternPair;
using testing::Bitmap;

// Builds a request that passes the range checks. The area is the sum of the mask's 0 and 1 cells,
// so it agrees with the mask, and wide holds the pairs the staged search is to extend.
StagedRequest staged_request(const Bitmap& part, std::size_t gap, std::vector<PatternPair> wide) {
  StagedRequest r;
  r.w = static_cast<std::size_t>(part.w);
  r.h = static_cast<std::size_t>(part.h);
  r.mask = part.cells;
  r.gap_px = gap;
  for (auto c : part.cells) r.area += c;
  r.wide = std::move(wide);
  r.trig = testing::trig_table();
  return r;
}

// The strict pairs of the relative search at the given angles, as the angle search ranks them.
std::vector<PatternPair> pairs_of(const Bitmap& part, std::size_t gap, std::vector<double> angles) {
  // Pairs come out grouped by angle in the order given, at most 24 for each. An angle whose search
  // fails adds nothing, so a caller that needs a certain number must check the size.
  const StopFlag running{false};
  AngleRequest r;
  r.w = static_cast<std::size_t>(part.w), r.h = static_cast<std::size_t>(part.h), r.mask = part.cells;
  r.gap_px = gap;
  for (auto c : part.cells) r.area += c;
  r.rel_angles = std::move(angles);
  r.res_mm = 0.25, r.window_px = 100, r.trig = testing::trig_table();
  AngleSearchContext context(r, running, {});
  std::vector<PatternPair> out;
  for (double a : context.request.rel_angles) {
    auto pairs = relative_pairs_at_angle(context, a, std::nullopt, 0, 2, gap, false, 24);
    if (pairs) out.insert(out.end(), pairs->begin(), pairs->end());
  }
  return out;
}

TEST(StagedSearch, RefusesBadRequestsAndReadsPairsLeniently) {
  const StopFlag running{false};
  const Bitmap part = testing::triangle(10);
  // In order: angle, dx, dy, dcx, dcy, density, inter and pre, with contact and score left empty.
  const PatternPair pair{180, 10, 0, 10, 0, 0.5, 0, 0.5, std::nullopt, std::nullopt};
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(StagedRequest&);
  };
  // Each case spoils one field of a valid request. The angle 10.25 falls between the half-degree
  // steps that the variant keys count in, and dropping one row from the trig table leaves 719 of
  // the 720 needed.
  const Case cases[] = {
      {"37 pairs", [](StagedRequest& r) { r.wide.resize(37, r.wide.front()); }},
      {"baselineTile 2.5", [](StagedRequest& r) { r.baseline_tile = 2.5; }},
      {"pair angle 10.25", [](StagedRequest& r) { r.wide.front().angle = 10.25; }},
      {"719 trig rows", [](StagedRequest& r) { r.trig.pop_back(); }},
      {"mask byte 2", [](StagedRequest& r) { r.mask[0] = 2; }},
  };
  for (const Case& c : cases) {
    StagedRequest r = staged_request(part, 0, {pair});
    c.change(r);
    // The checks must come before any work, so a refused request may not report progress even
    // once.
    std::size_t events = 0;
    auto result = run_staged_patterns(r, running, [&](std::string_view, double) { ++events; });
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), kInvalidStagedRequest) << c.name;
    EXPECT_EQ(events, 0u);
  }
  // Reading is lenient where running is strict: the unknown note is skipped, a null contact
  // becomes an empty optional, and the empty trig table is no obstacle here, since the row count
  // is checked by run_staged_patterns.
  auto read = models::read_record<StagedRequest>(std::string_view(
      R"({"w": 1, "h": 1, "mask": [1], "gapPx": 0, "area": 1, "baselineTile": 0, "trig": [],
          "wide": [{"angle": 90, "dx": 1, "dy": 2, "dcx": 1, "dcy": 2, "density": 0.5, "inter": 0, "pre": 0.5,
                    "note": "ignored", "contact": null}]})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->wide.front().dy, 2);
  EXPECT_FALSE(read->wide.front().contact);

  std::size_t events = 0;
  // With no pairs to extend, the run succeeds with an empty list and reports no progress. That is
  // an ordinary result, not an error.
  auto empty = run_staged_patterns(staged_request(part, 0, {}), running, [&](std::string_view, double) { ++events; });
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(events, 0u);
}

TEST(StagedSearch, KeysCacheLimitAndClusterLimit) {
  // Keys count half degrees, rounded and wrapped at 720: 9.8 gives 19.6 and so 20, 10.3 gives 20.6
  // and so 21, -0.5 gives -1 and wraps to 719, and 359.9 gives 719.8, which rounds to 720 and
  // wraps to 0.
  EXPECT_EQ(staged_variant_key(9.8), 20u);
  EXPECT_EQ(staged_variant_key(10.2), 20u);
  EXPECT_EQ(staged_variant_key(10.3), 21u);
  EXPECT_EQ(staged_variant_key(-0.5), 719u);
  EXPECT_EQ(staged_variant_key(359.9), 0u);

  const StopFlag running{false};
  StagedContext context(staged_request(testing::filled(100, 200), 0, {}), running);
  // Puts the angle 0 variant into the cache while there is plenty of room; the last check in this
  // block depends on it.
  ASSERT_TRUE(check_staged_variant_cache(context, 0));
  // A quarter turn of the 100 × 200 part needs another 20,000 pixels, which would take the count
  // from 63,990,000 past 64 million. Raising the counter by hand avoids filling the cache for
  // real.
  context.variant_pixels = 63'990'000;
  auto refused = check_staged_variant_cache(context, 90);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kStagedCacheExceeded);
  EXPECT_TRUE(check_staged_variant_cache(context, 0)) << "a cached angle still works";

  StagedContext far(staged_request(testing::filled(10, 10), 0, {}), running);
  // The cluster box spans both copies. Two 10-pixel squares 9000 apart would need a box 9010 wide,
  // which is refused.
  const PatternPair distant{0, 9000, 0, 9000, 0, 0.1, 0, 0.1, std::nullopt, std::nullopt};
  auto too_wide = scan_staged_vectors(far, distant, std::nullopt, 0);
  ASSERT_FALSE(too_wide);
  EXPECT_EQ(too_wide.error(), kStagedClusterTooLarge);
  // Both copies lie on the same spot, so the cluster box stays that of one part, 10 × 10.
  const PatternPair same{0, 0, 0, 0, 0, 1, 1, 1, std::nullopt, std::nullopt};
  auto plain = scan_staged_vectors(far, same, std::nullopt, 0);
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_FALSE(plain->empty());
  EXPECT_EQ(plain->front().cluster->w, 10);
  EXPECT_EQ(plain->front().cluster->h, 10);
}

TEST(StagedSearch, VectorScanKeepsOneHalfPlaneAndSpreadsItsCandidates) {
  const StopFlag running{false};
  // Two dots two pixels apart: (1, 0) would clear them, but it is never scanned.
  StagedContext context(staged_request(testing::filled(1, 1), 0, {}), running);
  // The two dots stand at (0, 0) and (0, 2), and the scan covers radius 2 around the zero vector.
  const PatternPair dots{0, 2, 0, 2, 0, 0.7, 0, 0.7, std::nullopt, std::nullopt};
  auto found = scan_staged_vectors(context, dots, Vector{0, 0}, 2);
  ASSERT_TRUE(found) << found.error();
  ASSERT_FALSE(found->empty());
  for (const StagedCandidate& c : *found) {
    // Short vectors are left out even when nothing overlaps: (1, 0) has length 1 and (1, 1) about
    // 1.41.
    EXPECT_GE(std::hypot(c.vector.dx, c.vector.dy), 2.0);
    // A vector and its opposite repeat the cluster along the same line, so only one of the two is
    // kept.
    EXPECT_TRUE(c.vector.dy > 0 || (c.vector.dy == 0 && c.vector.dx > 0)) << c.vector.dx << "," << c.vector.dy;
    EXPECT_FALSE(c.vector == (Vector{1, 0}));
  }
  for (std::size_t i = 0; i < found->size(); ++i)
    for (std::size_t j = i + 1; j < found->size(); ++j)
      EXPECT_GT(std::hypot((*found)[i].vector.dx - (*found)[j].vector.dx, (*found)[i].vector.dy - (*found)[j].vector.dy), 2.0);
  // Four copies on top of each other have no valid density. The outer expected still succeeds and
  // the inner optional is empty, which keeps an impossible row apart from a failed call.
  auto none = staged_row_density(context, *found->front().cluster, {0, 0}, 4);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(StagedSearch, RankingDropsNearDuplicates) {
  // Only growth4 separates the candidates in quality; density, inter and pre are the same for all.
  const auto candidate = [](double angle, Vector v, double dcx, double g4) {
    StagedCandidate c;
    c.pair = {angle, 0, 0, dcx, 0, 0.5, 0, 0.5, std::nullopt, std::nullopt};
    c.vector = v;
    c.growth4 = g4;
    return c;
  };
  // Angles 0.5 apart, vectors 2 apart and centres 1 apart count as the same motif. The better
  // candidate comes second in the input, so the survivor is chosen by rank and not by arrival.
  auto collapsed = rank_staged_candidates({candidate(30, {20, 0}, 10, 0.7), candidate(30.5, {22, 0}, 11, 0.8)}, 12, 4);
  ASSERT_EQ(collapsed.size(), 1u);
  EXPECT_EQ(collapsed.front().pair.angle, 30.5) << "the better one stays";
  // Vectors and centres differ as before, but 1.5 degrees between the angles is enough to keep
  // both.
  auto kept = rank_staged_candidates({candidate(30, {20, 0}, 10, 0.7), candidate(31.5, {22, 0}, 11, 0.8)}, 12, 4);
  EXPECT_EQ(kept.size(), 2u);
  // Three clearly different motifs meet a cap of 2, so the weakest, at 0.5, falls out and the best
  // comes first.
  auto capped = rank_staged_candidates({candidate(0, {20, 0}, 0, 0.5), candidate(90, {40, 0}, 0, 0.6),
                                        candidate(180, {60, 0}, 0, 0.7)},
                                       2, 4);
  ASSERT_EQ(capped.size(), 2u);
  EXPECT_EQ(capped[0].pair.angle, 180);
}

TEST(StagedSearch, ScansAtMost28PairsAndWritesStagedRecords) {
  const StopFlag running{false};
  const Bitmap part = testing::triangle(10);
  std::vector<PatternPair> pairs = pairs_of(part, 0, {180, 90});
  // The two angles can yield up to 48 pairs; 30 are needed to go beyond the 28 that are scanned.
  ASSERT_GE(pairs.size(), 30u);
  pairs.resize(30);
  std::vector<std::pair<std::string, double>> progress;
  auto records = run_staged_patterns(staged_request(part, 0, pairs), running,
                                     [&](std::string_view phase, double value) { progress.emplace_back(phase, value); });
  ASSERT_TRUE(records) << records.error();
  // Progress must be measured against the 28 pairs scanned, not the 30 handed in: the last report
  // would otherwise stop at 28 / 30, about 0.93.
  std::size_t pair_reports = 0;
  double last = 0;
  for (const auto& [phase, value] : progress)
    if (phase == "PAIR \u2192 4 COPY") ++pair_reports, last = value;
  EXPECT_EQ(pair_reports, 28u);
  EXPECT_EQ(last, 1.0);
  ASSERT_FALSE(records->empty());
  EXPECT_EQ(progress.back().first, "8 COPY \u2192 FINE \u2192 2D TILE") << "baselineTile 0 takes the wide path";
  for (const auto& record : *records) {
    EXPECT_EQ(record["source"], "RELATIVE BASIS2 STAGED");
    EXPECT_EQ(record["basisCount"], 2);
    EXPECT_EQ(record["tileDensities"].size(), 3u);
    EXPECT_NEAR(record["tileDensityAvg"].get<double>(),
                (record["tileDensities"][0].get<double>() + record["tileDensities"][1].get<double>() +
                 record["tileDensities"][2].get<double>()) / 3, 1e-12);
  }
  // The stop is seen with an empty progress callback as well, so callers need not supply one.
  const StopFlag stopped{true};
  EXPECT_EQ(run_staged_patterns(staged_request(part, 0, pairs), stopped, {}).error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
