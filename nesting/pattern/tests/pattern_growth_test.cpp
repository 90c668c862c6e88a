// The free growth search: request ranges, angle indices, the cluster raster, repeatable
// answers and the signature.

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "bench/pattern/bench_parts.hpp"
#include "nesting/pattern/pattern_growth.hpp"
#include "nesting/pattern/pattern_rotation.hpp"
#include "nesting/pattern/tests/angle_oracle.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

GrowthRequest growth_request(const Bitmap& part, std::size_t gap, std::vector<models::pattern_growth::Motif> motifs) {
  GrowthRequest r;
  r.w = static_cast<std::size_t>(part.w);
  r.h = static_cast<std::size_t>(part.h);
  r.mask = part.cells;
  r.gap_px = gap;
  for (auto c : part.cells) r.area += c;
  r.window_px = 40;
  r.motifs = std::move(motifs);
  r.trig = testing::trig_table();
  return r;
}

TEST(FreeGrowth, RefusesBadRequests) {
  const StopFlag running{false};
  const GrowthRequest good = growth_request(testing::triangle(8), 0, {{8, 0, 180}});
  struct Case {
    const char* name;
    void (*change)(GrowthRequest&);
  };
  const Case cases[] = {
      {"mask value 2", [](GrowthRequest& r) { r.mask[0] = 2; }},
      {"windowPx 15", [](GrowthRequest& r) { r.window_px = 15; }},
      {"windowPx 100001", [](GrowthRequest& r) { r.window_px = 100'001; }},
      {"65 motifs", [](GrowthRequest& r) { r.motifs.resize(65, r.motifs.front()); }},
      {"motif angle 0.25", [](GrowthRequest& r) { r.motifs.front().angle = 0.25; }},
      {"dcx 1,000,000", [](GrowthRequest& r) { r.motifs.front().dcx = 1'000'000; }},
      {"gap 257", [](GrowthRequest& r) { r.gap_px = 257; }},
      {"719 trig rows", [](GrowthRequest& r) { r.trig.pop_back(); }},
  };
  for (const Case& c : cases) {
    GrowthRequest r = good;
    c.change(r);
    auto result = run_free_growth(r, running, {}, GrowthRecordForm::command);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), kInvalidGrowthRequest) << c.name;
  }
  GrowthRequest edge = good;
  edge.window_px = 16;
  edge.motifs.resize(64, edge.motifs.front());
  edge.motifs.front().angle = 0.5;
  EXPECT_TRUE(growth_request_is_valid(edge));
}

TEST(FreeGrowth, AngleIndicesAndTheClusterOfOneCopy) {
  EXPECT_EQ(half_degree_index(359.8), 0u);
  EXPECT_EQ(half_degree_index(-0.1), 0u);
  EXPECT_EQ(half_degree_index(0.3), 1u);
  const StopFlag running{false};
  const GrowthRequest r = growth_request(testing::filled(10, 6), 0, {});
  GrowthContext context(r, running);
  auto cluster = build_growth_cluster(context, {{0, 0, 0}});
  ASSERT_TRUE(cluster) << cluster.error();
  EXPECT_EQ(cluster->origin_x, -6);
  EXPECT_EQ(cluster->origin_y, -4);
  EXPECT_EQ(cluster->width, 12u);
  EXPECT_EQ(cluster->height, 8u);
  ASSERT_EQ(cluster->placements.size(), 1u);
  EXPECT_EQ(cluster->placements[0].cx, 6);
  EXPECT_EQ(cluster->placements[0].cy, 4);
  auto measure = measure_growth_windows(context, *cluster);
  ASSERT_TRUE(measure);
  EXPECT_EQ(measure->mean, measure->minimum) << "a cluster smaller than the window";
  EXPECT_EQ(measure->window_width, 12u);
}

TEST(FreeGrowth, NoMotifsAnswerNothingAndTheSameRequestTheSameRecords) {
  const StopFlag running{false};
  std::size_t events = 0;
  const PatternEventSink count = [&](const nlohmann::json&) { ++events; };
  auto none = run_free_growth(growth_request(testing::triangle(8), 0, {}), running, count, GrowthRecordForm::command);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(events, 0u);

  // A triangle beside its half-turned copy, and beside a plain copy to its right.
  const GrowthRequest request = growth_request(testing::triangle(8), 1, {{3, -3, 180}, {9, 0, 0}, {0, 9, 0}});
  std::vector<nlohmann::json> records;
  auto first = run_free_growth(request, running, [&](const nlohmann::json& r) { records.push_back(r); },
                               GrowthRecordForm::pipeline);
  ASSERT_TRUE(first) << first.error();
  auto second = run_free_growth(request, running, {}, GrowthRecordForm::command);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_LE(first->size(), 12u);
  ASSERT_FALSE(first->empty());
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front()["type"], "progress");
  EXPECT_EQ(records.front()["phase"], "FREE GROWTH \u00b7 16 COPY");
  EXPECT_EQ(records.back()["phase"], "FREE GROWTH \u00b7 16 \u2192 32 + WINDOW");
  for (const auto& record : *first) {
    EXPECT_EQ(record["source"], "FREE GROWTH " + std::to_string(record["basisCount"].get<std::size_t>()));
    const std::string signature = record["growthSig"];
    EXPECT_EQ(std::count(signature.begin(), signature.end(), ';'), 11) << "12 tokens of a 32-copy cluster";
    EXPECT_LE(record["density"].get<double>(), 1.03);
  }
}

// A wide row cluster holds many runs per row (a 32-copy row of letters holds about 50). Its
// lattice evaluation makes some 20 million run steps; a count that charged every run a walk
// from the row's left end passed the 500,000,000-step budget and failed the whole pipeline.
TEST(FreeGrowth, AWideClusterWithManyRunsPerRowIsEvaluatedWithinTheBudget) {
  const StopFlag running{false};
  const GrowthRequest request = growth_request(testing::triangle(8), 0, {{8, 0, 180}});
  GrowthContext context(request, running);
  GrowthCluster comb;
  comb.width = 1552, comb.height = 40;
  comb.bitmap.assign(comb.width * comb.height, 0);
  for (std::uint64_t y = 0; y < comb.height; ++y)
    for (std::uint64_t x = 0; x < comb.width; ++x) comb.bitmap[y * comb.width + x] = x % 12 < 4;
  comb.placements.assign(32, {});
  const GrowthWindowMeasure measure{0.3, 0.3, 0.3, 40};
  auto records = evaluate_growth_lattices(context, comb, measure);
  ASSERT_TRUE(records) << records.error();
  EXPECT_LT(context.work, 100'000'000u);
}

// A growth step stamps each copy's gap zone, dilated once per angle, where dilating the
// cluster's bitmap would repeat the dilation of every copy at every step. The stamped mask
// must equal the dilated one for turned, touching and overlapping-zone copies at every gap,
// and cost less once the gap is more than a pixel.
TEST(FreeGrowth, StampedClusterMaskEqualsTheDilatedCluster) {
  const StopFlag running{false};
  for (const std::size_t gap : {0u, 1u, 3u, 8u})
    for (const std::uint32_t seed : {4711u, 2026u}) {
      // Steps of about one part width plus the gap: zones of neighbouring copies overlap.
      const double step = 17.0 + static_cast<double>(gap);
      const GrowthRequest request = growth_request(testing::letter_c(16, 4), gap,
                                                   {{step, 0, 180}, {0, step, 0}, {step, 3, 90}, {-step, 2, 22.5}});
      GrowthContext context(request, running);
      auto copies = grow_copy_cluster(context, seed, 12, request.motifs, nullptr);
      ASSERT_TRUE(copies) << copies.error();
      ASSERT_GE(copies->size(), 6u) << "gap " << gap;
      auto cluster = build_growth_cluster(context, *copies);
      ASSERT_TRUE(cluster) << cluster.error();
      auto stamped = build_growth_mask(context, *copies, *cluster);
      ASSERT_TRUE(stamped) << stamped.error();
      auto dilated = build_pattern_mask(cluster->bitmap, static_cast<std::int32_t>(cluster->width),
                                        static_cast<std::int32_t>(cluster->height), static_cast<std::int32_t>(gap),
                                        running);
      ASSERT_TRUE(dilated) << dilated.error();
      EXPECT_EQ(stamped->dw, dilated->dw);
      EXPECT_EQ(stamped->dilated, dilated->dilated) << "gap " << gap << ", seed " << seed;
      EXPECT_EQ(stamped->dilated_runs, dilated->dilated_runs);
      EXPECT_EQ(stamped->part_runs, dilated->part_runs);
      EXPECT_EQ(stamped->boundary, dilated->boundary);
      if (gap >= 3) {
        EXPECT_LT(stamped->work, dilated->work);
      }
    }
}

// A 300 px letter A at gap 8, grown with motifs of its angle search's wide pool (beside its
// half turn, above itself, beside its quarter turns). Dilating every cluster afresh at each
// growth step counted about 2.3 billion steps and ended the search at its 2,000,000,000-step
// limit. An independent check paints 3 × 3 cells of each 32-copy record: no copy overlaps
// another or reaches into its gap zone.
TEST(FreeGrowth, ALetterOf300PixelsAtGap8GrowsLatticesThatKeepTheGap) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const StopFlag running{false};
  const bench::BenchPart letter = bench::letter_part(0, 300);
  const Bitmap part{letter.raster.w, letter.raster.h, letter.raster.cells};
  GrowthRequest request = growth_request(
      part, 8, {{152.5, 4, 180}, {154.5, 10, 180}, {-1, 216, 0}, {1, 218, 0}, {235.5, 1, 270}, {-236.5, 5.5, 90}});
  request.window_px = 400;
  auto records = run_free_growth(request, running, {}, GrowthRecordForm::command);
  ASSERT_TRUE(records) << records.error();
  ASSERT_FALSE(records->empty());
  testing::OracleCases cases;
  cases.add("A300 gap 8", part, 8, *records, 3);
  const auto outcome = cases.run("brennholt-growth-a300-oracle");
  if (outcome.skipped) GTEST_SKIP() << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

TEST(FreeGrowth, SignatureTokens) {
  std::vector<GrowthPlacement> placements;
  for (int i = 0; i < 32; ++i) placements.push_back({i * 10.0, 5.0, 182.0});
  const std::string signature = growth_signature(placements);
  EXPECT_EQ(std::count(signature.begin(), signature.end(), ';'), 11);
  EXPECT_EQ(signature.substr(0, 13), "0,3,36;5,3,36");
}

TEST(FreeGrowth, StopAnswersStopped) {
  const StopFlag stopped{true};
  auto result = run_free_growth(growth_request(testing::triangle(8), 0, {{8, 0, 180}}), stopped, {},
                                GrowthRecordForm::command);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
