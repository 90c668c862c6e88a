// The relative-angle search: request check, variant cache and search limit, the DIRECT
// cluster and its debug records, candidate windows, the FAST continuation and the driver.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/pattern_rotation.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using nlohmann::json;
using testing::Bitmap;

// Builds a valid request that the tests then bend. The area is counted from the mask, so it agrees
// with the part, and baseline_tile 0 and free_growth false leave the optional passes to the tests
// that ask for them.
AngleRequest angle_request(const Bitmap& part, std::size_t gap, std::vector<double> angles) {
  AngleRequest r;
  r.w = static_cast<std::size_t>(part.w);
  r.h = static_cast<std::size_t>(part.h);
  r.mask = part.cells;
  r.gap_px = gap;
  r.area = 0;
  for (auto c : part.cells) r.area += c;
  r.rel_angles = std::move(angles);
  r.res_mm = 0.25;
  r.window_px = 120;
  r.baseline_tile = 0;
  r.max_pairs = 24;
  r.free_growth = false;
  r.trig = testing::trig_table();
  return r;
}

// Collects the events in order of arrival. The sink holds a pointer to this object, so the
// recorder must stay in place and outlive each context that uses it.
struct Recorder {
  std::vector<json> records;
  PatternEventSink sink() {
    return [this](const json& record) { records.push_back(record); };
  }
  // Reads the type of each record through a const reference, where a missing key is not allowed,
  // so every event has to carry one.
  std::vector<std::string> stages() const {
    std::vector<std::string> out;
    for (const json& r : records)
      if (r["type"] == "debug") out.push_back(r["stage"]);
    return out;
  }
  std::vector<std::pair<std::string, double>> progress() const {
    std::vector<std::pair<std::string, double>> out;
    for (const json& r : records)
      if (r["type"] == "progress") out.emplace_back(r["phase"], r["progress"]);
    return out;
  }
};

// Each case spoils one field of a good request. The refusal must come before the first event, so a
// caller sees either an error alone or a real run.
TEST(AngleContext, RefusesBadRequestsBeforeAnyEvent) {
  const StopFlag running{false};
  const AngleRequest good = angle_request(testing::triangle(12), 0, {180});
  struct Case {
    const char* name;
    void (*change)(AngleRequest&);
  };
  // The lambdas capture nothing and therefore convert to the plain function pointers of the table.
  const Case cases[] = {
      {"windowPx 23.5", [](AngleRequest& r) { r.window_px = 23.5; }},
      {"windowPx 23", [](AngleRequest& r) { r.window_px = 23; }},
      {"windowPx 100001", [](AngleRequest& r) { r.window_px = 100'001; }},
      {"719 trig rows", [](AngleRequest& r) { r.trig.pop_back(); }},
      {"cc 1.01", [](AngleRequest& r) { r.trig[7].cc = 1.01; }},
      {"all-zero mask", [](AngleRequest& r) { std::fill(r.mask.begin(), r.mask.end(), 0); }},
      {"mask cell 2", [](AngleRequest& r) { r.mask[0] = 2; }},
      {"no angles", [](AngleRequest& r) { r.rel_angles.clear(); }},
      {"maxPairs 129", [](AngleRequest& r) { r.max_pairs = 129; }},
      {"baselineTile 2.5", [](AngleRequest& r) { r.baseline_tile = 2.5; }},
      {"area above w·h", [](AngleRequest& r) { r.area = 1e9; }},
  };
  for (const Case& c : cases) {
    AngleRequest r = good;
    c.change(r);
    Recorder events;
    auto result = search_pattern_angles(r, running, events.sink());
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), kInvalidAngleRequest) << c.name;
    EXPECT_TRUE(events.records.empty()) << c.name;
  }
  // Both ends of the window range, 24 and 100,000, are allowed. Only the check is called, which
  // spares two full searches.
  for (double window : {24.0, 100'000.0}) {
    AngleRequest r = good;
    r.window_px = window;
    EXPECT_TRUE(angle_request_is_valid(r)) << window;
  }
}

TEST(AngleContext, HalfDegreeKeysShareVariants) {
  // The key counts half degrees after whole turns are removed: −90 and 630 both become 270, which
  // gives 540. 10.3° doubles to 20.6 and rounds to 21.
  EXPECT_EQ(angle_variant_key(-90), 540);
  EXPECT_EQ(angle_variant_key(270), 540);
  EXPECT_EQ(angle_variant_key(630), 540);
  EXPECT_EQ(angle_variant_key(10.3), 21);
  // 359.8° doubles to 719.6 and rounds up to 720, which is not folded back to 0. The full turn
  // therefore has a key of its own.
  EXPECT_EQ(angle_variant_key(359.8), 720);
  EXPECT_EQ(angle_variant_key(0), 0);

  const StopFlag running{false};
  AngleSearchContext context(angle_request(testing::ell(10, 6, 2), 0, {0}), running, {});
  // The first call builds the variant for key 540 and the second must return the same object,
  // leaving one entry in the cache.
  auto a = check_angle_variant_cache(context, -90);
  auto b = check_angle_variant_cache(context, 630);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(context.variants.size(), 1u);
  auto full_turn = check_angle_variant_cache(context, 359.8);
  ASSERT_TRUE(full_turn);
  EXPECT_EQ((*full_turn)->angle, 360);
  EXPECT_EQ((*full_turn)->mask, context.request.mask) << "360° turns nothing";
  EXPECT_EQ(context.variants.size(), 2u);

  // The search uses the angle of the rounded key: 21 half degrees are 10.5°, and the pairs report
  // that angle, not the 10.3° asked for.
  auto pairs = relative_pairs_at_angle(context, 10.3, std::nullopt, 0, 2, 0, false, 24);
  ASSERT_TRUE(pairs) << pairs.error();
  ASSERT_FALSE(pairs->empty());
  for (const auto& p : *pairs) EXPECT_EQ(p.angle, 10.5) << "searched as 10.5°";
}

// The part has 2000 × 2000 = 4,000,000 pixels, so presetting the counter reaches the limit without
// building dozens of variants.
TEST(AngleContext, VariantCacheLimitCountsPixels) {
  const StopFlag running{false};
  AngleSearchContext context(angle_request(testing::filled(2000, 2000), 0, {0}), running, {});
  context.cached_pixels = 60'000'000;
  ASSERT_TRUE(check_angle_variant_cache(context, 0)) << "4,000,000 more reach exactly 64,000,000";
  EXPECT_EQ(context.cached_pixels, 64'000'000u);
  // With the counter at the limit, a repeated angle must be answered from the cache and not be
  // counted again.
  EXPECT_TRUE(check_angle_variant_cache(context, 0)) << "a cached angle never fails";

  AngleSearchContext full(angle_request(testing::filled(2000, 2000), 0, {0}), running, {});
  // One pixel more than before gives 64,000,001 in total, which is refused. The counter and the
  // cache must be left as they were, so a refusal does not use up room.
  full.cached_pixels = 60'000'001;
  auto refused = check_angle_variant_cache(full, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kAngleCacheExceeded);
  EXPECT_EQ(full.cached_pixels, 60'000'001u);
  EXPECT_TRUE(full.variants.empty());
}

TEST(AngleContext, SearchLimitIsSharedAndAStopIsNotCounted) {
  const StopFlag running{false};
  AngleSearchContext context(angle_request(testing::filled(6, 4), 0, {0}), running, {});
  // One search is left: the first call brings the counter to 100,000 and succeeds, the next is
  // refused.
  context.searches = 99'999;
  ASSERT_TRUE(relative_pairs_at_angle(context, 0, std::nullopt, 0, 2, 0, false, 24));
  auto refused = relative_pairs_at_angle(context, 0, std::nullopt, 0, 2, 0, false, 24);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kAngleJobLimit);
  // Two unturned copies 6 px apart, so the 6 px wide parts stand side by side. The direct lattice
  // search draws on the same counter and must also be refused.
  PatternPair pair{0, 6, 0, 6, 0, 1, 0, 1, 0.5, 1};
  auto direct = search_direct_lattice(context, pair, false);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error(), kAngleJobLimit);

  // With the flag already up, both searches report the stop and the counter remains 0, so a
  // stopped job is not mistaken for one that reached its limit.
  const StopFlag stopped{true};
  AngleSearchContext halted(angle_request(testing::filled(6, 4), 0, {0}), stopped, {});
  EXPECT_EQ(relative_pairs_at_angle(halted, 0, std::nullopt, 0, 2, 0, false, 24).error(), kPatternStopped);
  EXPECT_EQ(search_direct_lattice(halted, pair, false).error(), kPatternStopped);
  EXPECT_EQ(halted.searches, 0u);
}

// Works through the box around a part and its turned partner by hand, then tests the two ways in
// which the box can be too large.
TEST(DirectLattice, ClusterBoxAndBasisCentres) {
  AngleRequest r = angle_request(testing::filled(100, 80), 3, {0});
  AngleVariant turned{90, 90, std::vector<std::uint8_t>(90 * 90, 1), 45};
  // The partner is 90 × 90 and sits at (−30, 20) from the 100 × 80 part. The box runs from −30 to
  // 100 in x and from 0 to 110 in y, giving 130 × 110; the gap of 3 adds nothing to it.
  PatternPair pair{45, -30, 20, 0, 0, 0.7, 0.2, 0.72, 0.3, 0.8};
  auto cluster = direct_cluster_request(r, turned, pair, true);
  ASSERT_TRUE(cluster) << cluster.error();
  EXPECT_EQ(cluster->w, 130u);
  EXPECT_EQ(cluster->h, 110u);
  ASSERT_EQ(cluster->basis.size(), 2u);
  // Centres are measured from the corner of the box, so x shifts by 30: the part's 50 becomes 80,
  // and the partner's −30 + 45 = 15 becomes 45.
  EXPECT_EQ(cluster->basis[0].cx, 80);
  EXPECT_EQ(cluster->basis[0].cy, 40);
  EXPECT_EQ(cluster->basis[1].cx, 45);
  EXPECT_EQ(cluster->basis[1].cy, 65);
  EXPECT_EQ(cluster->basis[1].angle, 45);
  // The cluster stands for two copies, so the area per lattice cell doubles.
  EXPECT_EQ(cluster->item_area, 2 * r.area);
  EXPECT_EQ(cluster->contact, 0.3);
  EXPECT_TRUE(cluster->deep);
  EXPECT_EQ(cluster->mask[0], 0) << "top-left corner lies outside both copies";
  EXPECT_EQ(cluster->mask[129], 1) << "the part's top-right pixel";

  // The sides are raised to 4000 while the mask keeps one cell, so the size has to be refused
  // before the mask is read.
  AngleRequest big = angle_request(testing::filled(1, 1), 0, {0});
  big.w = big.h = 4000;
  AngleVariant dot{1, 1, {1}, 0};
  // A single pixel placed 4000 below makes the box 4000 × 4001, which is 16,004,000 pixels.
  PatternPair below{0, 0, 4000, 0, 0, 0, 0, 0, std::nullopt, std::nullopt};
  auto refused = direct_cluster_request(big, dot, below, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kAngleClusterTooLarge);
  // Here the box has only 40,970 pixels, so it is the width of 4097 that gets it refused.
  PatternPair wide{0, 4096, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt};
  big.w = 1, big.h = 10;
  EXPECT_EQ(direct_cluster_request(big, dot, wide, false).error(), kAngleClusterTooLarge) << "4097 × 10";
}

// Runs a pair search and a direct search on one context and checks that the candidates are
// reported in rank order, followed by the winner.
TEST(DirectLattice, DebugRecordsComeInOrder) {
  const StopFlag running{false};
  AngleRequest r = angle_request(testing::triangle(16), 1, {180});
  r.debug = true;
  Recorder events;
  AngleSearchContext context(r, running, events.sink());
  auto pairs = relative_pairs_at_angle(context, 180, std::nullopt, 0, 2, 1, false, 24);
  ASSERT_TRUE(pairs && !pairs->empty());
  auto lattice = search_direct_lattice(context, pairs->front(), false);
  ASSERT_TRUE(lattice) << lattice.error();
  // The result has two layers: the outer one tells whether the search ran without error, the inner
  // one whether it found a lattice.
  ASSERT_TRUE(*lattice);
  const auto stages = events.stages();
  ASSERT_GE(stages.size(), 2u);
  EXPECT_EQ(stages.back(), "16 COPY + WINDOW");
  // The last record is the winner and is left out. Records and stages share the index here, which
  // holds as long as no progress event falls between them.
  for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
    EXPECT_EQ(stages[i], "DIRECT V1/V2");
    EXPECT_EQ(events.records[i]["reason"], "joint V1/V2 candidate " + std::to_string(i + 1));
  }
  // At most four candidates and one winner are reported.
  EXPECT_LE(stages.size(), 5u);
  EXPECT_EQ(events.records.back()["reason"], "DIRECT joint lattice winner");
  EXPECT_TRUE(events.records.back().contains("cellDensity"));
  EXPECT_EQ((**lattice)["source"], "ANGLE16 DIRECT BASIS2");
}

TEST(LatticeWindows, ReachPlacementCapAndGate) {
  const StopFlag running{false};
  AngleRequest r = angle_request(testing::filled(100, 100), 0, {180});
  r.window_px = 400;
  AngleSearchContext context(r, running, {});
  // Reach n = ceil((141.42 + 565.69) / 50) + 5 = 20: with the phase 19 lattice steps back only
  // the steps i = 18..20 reach the window (copies at x = −50 … 450), 3 columns of 8 rows.
  const json candidate{{"v1", {{"dx", 50}, {"dy", 0}}},
                       {"v2", {{"dx", 0}, {"dy", 70}}},
                       {"basis", json::array({{{"cx", 0}, {"cy", 0}, {"angle", 0}}})},
                       {"windowDisplayPhase", {-19, 0}}};
  const json described = describe_lattice_candidate(context, candidate);
  EXPECT_EQ(described["placements"].size(), 24u);
  EXPECT_EQ(described["windowFrame"], (json{{"x", 0}, {"y", 0}, {"w", 400.0}, {"h", 400.0}}));
  // A lattice without a basis has nothing to place and gives an empty list, not an error.
  const json no_basis{{"v1", {{"dx", 50}, {"dy", 0}}}};
  EXPECT_TRUE(describe_lattice_candidate(context, no_basis)["placements"].empty());

  // Steps of 2 px would fill the 400 px window with thousands of copies. The list stops at 360,
  // which is 180 lattice steps of two basis entries each.
  const json dense{{"v1", {{"dx", 2}, {"dy", 0}}},
                   {"v2", {{"dx", 0}, {"dy", 2}}},
                   {"basis", json::array({{{"cx", 0}, {"cy", 0}, {"angle", 0}}, {{"cx", 1}, {"cy", 1}, {"angle", 180}}})}};
  const json capped = describe_lattice_candidate(context, dense);
  ASSERT_EQ(capped["placements"].size(), 360u);
  EXPECT_EQ(capped["placements"][0]["angle"], 0);
  EXPECT_EQ(capped["placements"][1]["angle"], 180) << "basis entries follow each other";

  // The gate lets 180.4 through and drops 180.6 for a debug angle of 180, so angles within about
  // half a degree count as the same.
  AngleRequest gated = r;
  gated.debug = true;
  gated.debug_angle = 180;
  Recorder events;
  AngleSearchContext debug_context(gated, running, events.sink());
  send_lattice_debug_record(debug_context, "ANGLE PORTFOLIO", 180.4, candidate, std::nullopt, "kept");
  send_lattice_debug_record(debug_context, "GAP WINNER", 180.6, candidate, std::nullopt, "dropped");
  ASSERT_EQ(events.records.size(), 1u);
  EXPECT_EQ(events.records[0]["angle"], 180.4);
  EXPECT_FALSE(events.records[0].contains("cellDensity"));
  EXPECT_FALSE(events.records[0].contains("pairDensity"));
  EXPECT_EQ(events.records[0]["windowPx"], 400.0);
  // The winner record carries the cell density that the portfolio record lacks, and the pair
  // density appears as soon as a value is passed.
  send_lattice_debug_record(debug_context, "GAP WINNER", 180, candidate, 0.5, "winner");
  EXPECT_TRUE(events.records.back().contains("cellDensity"));
  EXPECT_EQ(events.records.back()["pairDensity"], 0.5);

  PatternPair pair{90, -40, 12, 0, 0, 0.6, 0, 0.6, std::nullopt, std::nullopt};
  // With debugging off the call still reports success, and no turned variant may enter the cache
  // for a picture nobody sees.
  AngleRequest quiet = r;
  AngleSearchContext quiet_context(quiet, running, events.sink());
  ASSERT_TRUE(build_pair_candidate(quiet_context, "PAIR BEST", 90, pair, "x", true));
  EXPECT_TRUE(quiet_context.variants.empty()) << "a closed gate builds nothing";
}

// At 0.25 mm per pixel the gap of 8 px is 2.00 mm. Seeds are found at 1.00 mm, which is 4 px, and
// then refitted at the full gap.
TEST(GapContinuation, RefitsFastSeedsAtTheRealGap) {
  const StopFlag running{false};
  AngleRequest r = angle_request(testing::triangle(48), 8, {180});
  r.debug = true;
  Recorder events;
  AngleSearchContext context(r, running, events.sink());
  auto lattices = continue_gap_fast(context, {180});
  ASSERT_TRUE(lattices) << lattices.error();
  bool seed_seen = false, refit_seen = false;
  for (const json& record : events.records) {
    // Only the first seed and the first refit are examined. A seed has no contact value yet; the
    // refit has one.
    if (record.value("stage", "") == "GAP SEED" && !seed_seen) {
      seed_seen = true;
      EXPECT_EQ(record["reason"], "FAST topology @ 1.00mm \u2192 target 2.00mm \u00b7 seed 1");
      EXPECT_FALSE(record.contains("contact"));
    }
    if (record.value("stage", "") == "GAP REFIT PAIR" && !refit_seen) {
      refit_seen = true;
      EXPECT_NE(record["reason"].get<std::string>().find("\u00b7 radius 14px"), std::string::npos);
      EXPECT_TRUE(record.contains("contact"));
    }
  }
  EXPECT_TRUE(seed_seen);
  EXPECT_TRUE(refit_seen);
  // The lambda runs only if the check fails and then prints the first 300 characters of each
  // event.
  ASSERT_FALSE(lattices->empty()) << [&] { std::string t; for (auto& e : events.records) t += e.dump().substr(0, 300) + "\n"; return t; }();
  for (const json& lattice : *lattices) {
    EXPECT_EQ(lattice["source"], "ANGLE16 GAP CONTINUATION FAST");
    EXPECT_EQ(lattice["gapContinuation"], true);
    EXPECT_EQ(lattice["fastContinuation"], true);
    // The pair carried along between the steps is internal and has to be removed before the
    // lattices are returned.
    EXPECT_FALSE(lattice.contains("_continuationPair"));
  }
  EXPECT_EQ(events.progress().back(), (std::pair<std::string, double>{"FAST GAP CONTINUATION \u00b7 180\u00b0", 1}));

  // At a gap of 1 px the continuation returns an empty list and sends no event, so skipping it
  // leaves no trace in the progress.
  AngleSearchContext narrow(angle_request(testing::triangle(18), 1, {180}), running, events.sink());
  const std::size_t before = events.records.size();
  auto none = continue_gap_fast(narrow, {180});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(events.records.size(), before);
}

TEST(AngleSearch, ProgressPerAngleAndNoContinuationWithoutATurnOrAGap) {
  const StopFlag running{false};
  Recorder events;
  auto result = search_pattern_angles(angle_request(testing::triangle(14), 0, {0, 90, 180}), running, events.sink());
  ASSERT_TRUE(result) << result.error();
  const auto progress = events.progress();
  // One report per angle with the share done so far: 1/3, 2/3 and 1.
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[0].first, "ANGLE16 \u00b7 0\u00b0");
  EXPECT_DOUBLE_EQ(progress[0].second, 1.0 / 3);
  EXPECT_EQ(progress[1].first, "ANGLE16 \u00b7 90\u00b0");
  EXPECT_DOUBLE_EQ(progress[1].second, 2.0 / 3);
  EXPECT_EQ(progress[2], (std::pair<std::string, double>{"ANGLE16 \u00b7 180\u00b0", 1}));
  EXPECT_FALSE(result->gap_continuation);
  EXPECT_FALSE(result->gap_recovery);
  ASSERT_FALSE(result->patterns.empty());
  const json reply = json::parse(angle_result_to_json(*result));
  EXPECT_TRUE(reply["wide"].is_null()) << "freeGrowth false";
  EXPECT_EQ(reply["gapRecovery"], false);

  // Each case lacks one condition: the first has a wide gap but no turned angle, the second a turn
  // but a gap of only 1 px. The high baseline would call for recovery, so the missing condition is
  // what holds it back.
  for (auto [gap, angles] : {std::pair<std::size_t, std::vector<double>>{8, {0}},
                             std::pair<std::size_t, std::vector<double>>{1, {0, 180}}}) {
    AngleRequest r = angle_request(testing::triangle(14), gap, angles);
    r.baseline_tile = 2;  // deep recovery would be needed
    auto plain = search_pattern_angles(r, running, {});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->gap_continuation);
    EXPECT_FALSE(plain->gap_recovery);
  }
}

TEST(AngleSearch, WideGapRunsContinuationThenDeepPassThenMerge) {
  const StopFlag running{false};
  AngleRequest r = angle_request(testing::triangle(16), 4, {0, 180});
  r.baseline_tile = 2;  // threshold 2.12: the deep pass always runs
  r.free_growth = true;
  Recorder events;
  auto result = search_pattern_angles(r, running, events.sink());
  ASSERT_TRUE(result) << result.error();
  std::vector<std::string> phases;
  // to_string writes six decimals, which is why the texts looked up below end in forms such as
  // 1.000000.
  for (const auto& [phase, value] : events.progress()) phases.push_back(phase + "=" + std::to_string(value));
  // Gives the position of the first match, or the length of the list if there is none. A missing
  // phase thus sorts last and breaks the order checks below.
  const auto at = [&](const std::string& text) {
    return std::find(phases.begin(), phases.end(), text) - phases.begin();
  };
  const auto fast = at("FAST GAP CONTINUATION \u00b7 180\u00b0=1.000000");
  const auto deep0 = at("ANGLE16 \u00b7 DEEP GAP RECOVERY=0.000000");
  const auto deep1 = at("ANGLE16 \u00b7 DEEP GAP RECOVERY=1.000000");
  // Makes sure the end of the deep pass was reported; the chain of comparisons that follows then
  // proves that the earlier phases were found too.
  ASSERT_LT(deep1, static_cast<std::ptrdiff_t>(phases.size())) << ::testing::PrintToString(phases);
  EXPECT_LT(at("ANGLE16 \u00b7 180\u00b0=1.000000"), fast);
  EXPECT_LT(fast, deep0);
  EXPECT_LT(deep0, deep1);
  // The request has two angles, so two reports stand between the start and the end of the deep
  // pass, which puts the end three places after the start.
  EXPECT_EQ(deep1 - deep0, 3) << "the deep pass reports each angle in between";
  EXPECT_TRUE(result->gap_recovery);
  ASSERT_TRUE(result->wide);
  EXPECT_GE(result->wide->size(), 1u);
  EXPECT_LE(result->wide->size(), 24u);
  EXPECT_LE(result->patterns.size(), 24u);
  // The policy step reports last, after both passes have delivered their lattices.
  EXPECT_EQ(phases.back(), "REL ROT \u00b7 POLICY=1.000000");
}

// The driver must pass the stop error on to the caller and not turn it into an empty result.
TEST(AngleSearch, StopAnswersStopped) {
  const StopFlag stopped{true};
  auto result = search_pattern_angles(angle_request(testing::triangle(12), 0, {180}), stopped, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
