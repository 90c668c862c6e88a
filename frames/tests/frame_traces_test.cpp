#include "frames/frame_traces.hpp"

#include <gtest/gtest.h>

#include "frames/frame_graph.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

namespace traces = models::frame_traces;
using testing::box;

traces::Item runs_item(Rings runs, double face = 0) { return {std::move(runs), face, {-1000, 1000}, std::nullopt}; }

std::string traced(std::vector<traces::Item> items) {
  std::atomic<bool> stop{false};
  return testing::outcome(run_frame_traces({std::move(items)}, stop));
}

TEST(FrameTraces, AYShapedProtrusionIsOneComponentOfThreePaths) {
  // The stem from the face up to the branch, then the two arms; the reach is the stem and
  // the longer arm.
  const Rings runs{{{0, 0}, {0, -10}}, {{0, -10}, {-5, -20}}, {{0, -10}, {3, -14}}};
  std::atomic<bool> stop{false};
  const auto answer = run_frame_traces({{runs_item(runs)}}, stop).value();
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_EQ(answer[0].size(), 1u);
  const TraceResult& component = answer[0][0];
  EXPECT_NEAR(component.maximum, 10 + std::sqrt(125.0), 1e-12);
  EXPECT_EQ(testing::json_of(component.paths),
            R"([[{"x":0.0,"y":0.0},{"x":0.0,"y":-10.0}],[{"x":0.0,"y":-10.0},{"x":-5.0,"y":-20.0}],)"
            R"([{"x":0.0,"y":-10.0},{"x":3.0,"y":-14.0}]])");
}

TEST(FrameTraces, WalksAndItsLimits) {
  struct Case {
    const char* what;
    std::vector<traces::Item> items;
    std::string expected;
  };
  std::vector<traces::Item> many(20'001, runs_item({}));
  const std::vector<Case> cases = {
      {"no run reaches the face", {runs_item({{{0, -5}, {0, -20}}})}, "[[]]"},
      {"a run whose ends lie within 0.6 is dropped", {runs_item({{{0, 0}, {0, -5}, {0.3, 0}}})}, "[[]]"},
      {"a root outside the rail", {{{{{2000, 0}, {2000, -5}}}, 0, {-1000, 1000}, std::nullopt}}, "[[]]"},
      // A face node of degree two ends the path and starts the next from it.
      {"through the face",
       {runs_item({{{0, -5}, {0, 0}}, {{0, 0}, {0, 7}}})},
       R"([[{"paths":[[{"x":0.0,"y":0.0},{"x":0.0,"y":-5.0}],[{"x":0.0,"y":0.0},{"x":0.0,"y":7.0}]],"maximum":7.0}]])"},
      {"two roots joined by one path",
       {runs_item({{{0, 0}, {0, -5}, {5, -5}, {5, 0}}})},
       R"([[{"paths":[[{"x":0.0,"y":0.0},{"x":0.0,"y":-5.0},{"x":5.0,"y":-5.0},{"x":5.0,"y":0.0}]],"maximum":15.0}]])"},
      {"more than 20,000 items", many, "Frame trace item limit"},
      {"a rail the wrong way round", {{{}, 0, {5, 4}, std::nullopt}}, "Invalid frame trace rail"},
      {"a one-point run", {runs_item({{{0, 0}}})}, "Invalid frame trace points"},
      {"both runs and a letter", {{{{{0, 0}, {1, 1}}}, 0, {0, 1}, traces::Prepare{{}, {box(0, 0, 1, 1)}, 1, 1}}},
       "Ambiguous frame graph input"},
      {"a letter of two-point rings", {{{}, 0, {0, 1}, traces::Prepare{{}, {{{0, 0}, {1, 1}}}, 1, 1}}},
       "Invalid frame graph input"},
      {"a sign of 2", {{{}, 0, {0, 1}, traces::Prepare{{}, {box(0, 0, 1, 1)}, 1, 2}}}, "Invalid frame graph input"},
  };
  for (const Case& c : cases) EXPECT_EQ(traced(c.items), c.expected) << c.what;
}

// The letter box [−50, 50] × [−100, 10] beyond the top rail's face at y = 0, with a stem
// from the face upwards and a bar whose free end lies `gap` beside the stem at y = −30.
traces::Prepare stem_and_bar(double gap, Rings holes = {}) {
  traces::Prepare prepare{{{{0, 0}, {0, -50}}, {{gap, -30}, {20, -30}}}, {box(-50, -100, 50, 10)}, 10, -1};
  for (Ring& hole : holes) prepare.polys.push_back(std::move(hole));
  return prepare;
}

std::string graph(const traces::Prepare& prepare) {
  testing::TestBudget t;
  return testing::outcome(build_frame_graph(prepare, 0, t.budget));
}

TEST(FrameGraph, LooseEndsJoinTheirNeighbours) {
  // 0.5 apart: the stem is split where the bar's end meets it and a connector joins them.
  EXPECT_EQ(graph(stem_and_bar(0.5)),
            R"([[{"x":0.0,"y":0.0},{"x":0.0,"y":-30.0}],[{"x":0.0,"y":-30.0},{"x":0.0,"y":-50.0}],)"
            R"([{"x":0.5,"y":-30.0},{"x":20.0,"y":-30.0}],[{"x":0.5,"y":-30.0},{"x":0.0,"y":-30.0}]])");
  // 0.0005 apart: split only.
  EXPECT_EQ(graph(stem_and_bar(0.0005)),
            R"([[{"x":0.0,"y":0.0},{"x":0.0,"y":-30.0}],[{"x":0.0,"y":-30.0},{"x":0.0,"y":-50.0}],)"
            R"([{"x":5e-4,"y":-30.0},{"x":20.0,"y":-30.0}]])");
  // 4 apart: joined through the letter, but not across a counter in the way.
  EXPECT_EQ(graph(stem_and_bar(4)),
            R"([[{"x":0.0,"y":0.0},{"x":0.0,"y":-30.0}],[{"x":0.0,"y":-30.0},{"x":0.0,"y":-50.0}],)"
            R"([{"x":4.0,"y":-30.0},{"x":20.0,"y":-30.0}],[{"x":4.0,"y":-30.0},{"x":0.0,"y":-30.0}]])");
  EXPECT_EQ(graph(stem_and_bar(4, {box(0.9, -30.5, 1.1, -29.5)})),
            R"([[{"x":0.0,"y":0.0},{"x":0.0,"y":-50.0}],[{"x":4.0,"y":-30.0},{"x":20.0,"y":-30.0}]])");
  // A line wholly on the rail's side of the face gives nothing.
  EXPECT_EQ(graph({{{{0, 1}, {0, 5}}}, {box(-50, -100, 50, 10)}, 10, -1}), "[]");
  // The graph traced: the stem to the joint, then on along both ways.
  std::atomic<bool> stop{false};
  const auto answer = run_frame_traces({{{{}, 0, {-100, 100}, stem_and_bar(0.5)}}}, stop).value();
  ASSERT_EQ(answer[0].size(), 1u);
  EXPECT_EQ(answer[0][0].paths.size(), 3u);
  EXPECT_DOUBLE_EQ(answer[0][0].maximum, 50);
}

TEST(FrameGraph, StepsCountOnTheTracesCounterUnderTheGraphLimit) {
  std::atomic<bool> stop{false};
  FrameWorkBudget budget(stop, kFrameGraphLimit.steps - 2);
  EXPECT_EQ(testing::outcome(build_frame_graph(stem_and_bar(0.5), 0, budget)), "Frame graph work limit");
  FrameWorkBudget traces(stop, kFrameTraceLimit.steps);
  const FrameStatus over = frame_trace_work_tick(traces);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Frame trace work limit");
  stop = true;
  FrameWorkBudget stopped(stop);
  EXPECT_EQ(testing::outcome(build_frame_graph(stem_and_bar(0.5), 0, stopped)), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
