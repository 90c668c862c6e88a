// The pattern pipeline: its limits and window, the stages it runs and skips, the answer's
// pairs and last event, stops in every stage, and an independent check of its lattices.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/pattern_pipeline.hpp"
#include "nesting/pattern/tests/angle_oracle.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using nlohmann::json;
using testing::Bitmap;

// Builds the request the tests below start from and then alter. The area is the sum of the mask's
// cells, so with cells of 0 and 1 it is the number of filled pixels. At 0.25 mm per pixel the 10
// mm growth window spans 40 px. Growth starts switched off; a test that wants that stage must set
// free_growth itself.
PipelineRequest pipeline_request(const Bitmap& part, std::size_t gap, std::vector<double> angles) {
  PipelineRequest r;
  r.w = static_cast<std::size_t>(part.w);
  r.h = static_cast<std::size_t>(part.h);
  r.mask = part.cells;
  for (auto c : part.cells) r.area += c;
  r.gap_px = gap;
  r.max_pairs = 36;
  r.max_patterns = 12;
  r.res_mm = 0.25;
  r.rel_angles = std::move(angles);
  r.free_growth = false;
  r.growth_window_mm = 10;
  r.trig = testing::trig_table();
  return r;
}

// Each case spoils one valid request and names the error that must come back. The error also shows
// how far the request got, because the pipeline, the learning and the angle search refuse bad
// input with texts of their own.
TEST(PatternPipeline, LimitsAndWindow) {
  const StopFlag running{false};
  const PipelineRequest good = pipeline_request(testing::triangle(10), 0, {180});
  struct Case {
    const char* name;
    void (*change)(PipelineRequest&);
    std::string_view error;
  };
  // At 1 mm per pixel a window of 100,000.5 is refused and one of 100,000.4 is not, as rounding to
  // whole pixels before the comparison would give. The second case proves that it passed by
  // failing later, on 1001 pairs in the learning. That error also shows the learning checks come
  // before the angle checks, so 200 pairs are few enough for the learning but too many for the
  // angle search.
  const Case cases[] = {
      {"resMm 0", [](PipelineRequest& r) { r.res_mm = 0; }, kInvalidPipelineLimits},
      {"growthWindowMm 0", [](PipelineRequest& r) { r.growth_window_mm = 0; }, kInvalidPipelineLimits},
      {"growthWindowMm -1", [](PipelineRequest& r) { r.growth_window_mm = -1; }, kInvalidPipelineLimits},
      {"maxPatterns 4097", [](PipelineRequest& r) { r.max_patterns = 4097; }, kInvalidPipelineLimits},
      {"window 100,000.5", [](PipelineRequest& r) { r.res_mm = 1, r.growth_window_mm = 100'000.5; }, kPipelineWindowTooLarge},
      {"window 100,000.4 passes to learning",
       [](PipelineRequest& r) { r.res_mm = 1, r.growth_window_mm = 100'000.4, r.max_pairs = 1001; }, kInvalidLearnRequest},
      {"maxPairs 200", [](PipelineRequest& r) { r.max_pairs = 200; }, "Invalid Pattern angle parameters"},
      {"no angles", [](PipelineRequest& r) { r.rel_angles.clear(); }, "Invalid Pattern angle parameters"},
  };
  for (const Case& c : cases) {
    PipelineRequest r = good;
    c.change(r);
    std::vector<json> events;
    auto result = run_pattern_pipeline(r, running, [&](const json& e) { events.push_back(e); });
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    // A refused run may already have sent events from earlier stages, but it must not send the
    // closing record that ends a successful run.
    for (const json& e : events) EXPECT_NE(e.value("phase", ""), "LATTICE + FREE GROWTH") << c.name;
  }
  // Plain division would give 30,000 and 1,000,000 pixels here. The expected 6000 and 20,000 both
  // come to 20 pixels per millimetre, so a very fine resolution does not enlarge the window
  // without bound. At 1 mm per pixel, 10 mm stays 10 px.
  EXPECT_EQ(pipeline_window_px(300, 0.01), 6000);
  EXPECT_EQ(pipeline_window_px(1000, 0.001), 20'000);
  EXPECT_EQ(pipeline_window_px(10, 1), 10);
}

TEST(PatternPipeline, RunsItsStagesAndEndsWithOneProgressRecord) {
  const StopFlag running{false};
  const Bitmap part = testing::triangle(14);
  PipelineRequest r = pipeline_request(part, 2, {0, 180});
  r.growth_window_mm = 2.5;  // 10 px: the angle search measures in 24 px, growth in 16 px
  r.free_growth = true;
  // The 24 px window of the angle search is read below from an event of type debug, so debug
  // output has to be on.
  r.debug = true;
  std::vector<json> events;
  auto result = run_pattern_pipeline(r, running, [&](const json& e) { events.push_back(e); });
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(events.empty());
  // Comparing json values treats 1 and 1.0 as equal, so the dump on the next line pins the text as
  // well: a whole 1, and the keys in the alphabetical order that json gives them.
  EXPECT_EQ(events.back(), (json{{"type", "progress"}, {"phase", "LATTICE + FREE GROWTH"}, {"progress", 1}}));
  EXPECT_EQ(events.back().dump(), R"({"phase":"LATTICE + FREE GROWTH","progress":1,"type":"progress"})");
  bool learning = false, angle = false, growth = false, staged = false, window24 = false;
  // A flag stays set once some event has matched, so the checks do not depend on how many events a
  // stage sends or on their order.
  for (const json& e : events) {
    const std::string phase = e.value("phase", "");
    learning = learning || phase == "PAIR SCAN";
    angle = angle || phase.starts_with("ANGLE16");
    growth = growth || phase.starts_with("FREE GROWTH \u00b7");
    staged = staged || phase.starts_with("PAIR \u2192");
    if (e.value("type", "") == "debug" && e.contains("windowPx")) window24 = window24 || e["windowPx"] == 24.0;
    if (e.value("type", "") == "progress") {
      EXPECT_TRUE(e.contains("phase"));
    }
  }
  EXPECT_TRUE(learning && angle && growth && window24);
  ASSERT_FALSE(result->patterns.empty());
  EXPECT_FALSE(staged) << "the angle search found patterns";
  EXPECT_LE(result->patterns.size(), 12u);
  for (const json& p : result->patterns)
    if (p.value("source", "").starts_with("FREE GROWTH")) {
      EXPECT_EQ(p["windowSizePx"], 16);
    }

  // Learning run on its own with the same input serves as the reference: the pipeline must answer
  // its pairs from the best on, cut to 12, and report the same number of checks.
  auto learned = learn_patterns({r.w, r.h, r.mask, r.gap_px, r.area, r.max_pairs}, running, {});
  ASSERT_TRUE(learned);
  EXPECT_EQ(result->pairs.size(), std::min<std::size_t>(12, learned->pairs.size()));
  EXPECT_EQ(result->pairs.front().dx, learned->pairs.front().dx);
  const json reply = json::parse(write_pipeline_result(*result));
  std::vector<std::string> keys;
  // The order of keys in the written text is part of the check. Plain json would sort them, so the
  // text is parsed a second time into ordered_json, which keeps them as written.
  const auto ordered = nlohmann::ordered_json::parse(write_pipeline_result(*result));
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"pairs", "patterns", "checks", "latticeTests", "rawPairs", "growthFound",
                                            "gapRecovery", "gapContinuation"}));
  EXPECT_EQ(reply["checks"], learned->checks);
}

// The event callback raises the stop flag itself, at the first event of the chosen stage, so the
// stop falls inside a running stage without threads or timing.
TEST(PatternPipeline, AStopInAnyStageAnswersStopped) {
  for (const std::string trigger : {"PAIR SCAN", "ANGLE16", "FREE GROWTH"}) {
    StopFlag stop{false};
    PipelineRequest r = pipeline_request(testing::triangle(12), 0, {0, 180});
    r.free_growth = true;
    bool last_sent = false;
    auto result = run_pattern_pipeline(r, stop, [&](const json& e) {
      const std::string phase = e.value("phase", "");
      // The match is on the start of the phase. The closing "LATTICE + FREE GROWTH" therefore does
      // not set off the "FREE GROWTH" case.
      if (phase.starts_with(trigger)) stop = true;
      last_sent = last_sent || phase == "LATTICE + FREE GROWTH";
    });
    ASSERT_FALSE(result) << trigger;
    EXPECT_EQ(result.error(), kPatternStopped) << trigger;
    EXPECT_FALSE(last_sent) << trigger;
  }
}

// Gathers the lattices of two shapes at two gaps and has a separate checker judge them all in one
// run. Without the Python interpreter there is nothing to judge with, so the test is skipped, not
// failed.
TEST(PatternPipeline, EveryAnsweredLatticeKeepsTheGap) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const StopFlag running{false};
  testing::OracleCases cases;
  for (const auto& [name, part] : {std::pair<std::string, Bitmap>{"triangle", testing::triangle(14)},
                                   std::pair<std::string, Bitmap>{"letter C", testing::letter_c(16, 4)}})
    for (const std::size_t gap : {0u, 2u}) {
      PipelineRequest r = pipeline_request(part, gap, {0, 90, 180});
      r.free_growth = true;
      auto result = run_pattern_pipeline(r, running, {});
      ASSERT_TRUE(result) << name << ": " << result.error();
      cases.add(name, part, gap, result->patterns);
    }
  // Guards against an empty success: with hardly any lattices the checker would pass without
  // having tested much.
  ASSERT_GT(cases.lattices, 10u);
  const auto outcome = cases.run("brennholt-pipeline-oracle");
  // The checker can also report that it could not run, which must not count as a failure. This is
  // asked before its verdict is read.
  if (outcome.skipped) GTEST_SKIP() << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

}  // namespace
}  // namespace brennholt::pattern
