#include "frames/frame_spacing.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::Distribution;
using testing::json_of;
using testing::points;

// A 1000 × 200 letter with one rail at y 100 (profile 40) whose run has a point every 2 mm,
// each carrying its axis position. Holes of Ø0.5 with no edge: S 0.7 (or the minimum
// support), N 0.35, M 0.35.
Distribution rail_distribution(double step_mm, double min_support = 0) {
  Distribution d;
  d.polys = {{{0, 0}, {1000, 0}, {1000, 200}, {0, 200}}};
  models::frame_rails::Rail rail{100, {{}}, {{0, 80}, {1000, 80}, {1000, 120}, {0, 120}}};
  for (int x = 0; x <= 1000; x += 2)
    rail.runs[0].push_back({double(x), 100, nlohmann::json{{"axisPositionMm", x}}});
  d.rails.push_back(rail);
  d.diameter_mm = 0.5;
  d.edge_mm = 0;
  d.step_mm = step_mm;
  d.profile_mm = 40;
  d.frame_edge_mm = 0;
  d.min_support_mm = min_support;
  return d;
}

// Holes every 5 mm from 100 to 200 on the rail's axis.
FlaggedPoints dense_selection() {
  FlaggedPoints selected;
  for (int x = 100; x <= 200; x += 5) selected.push_back({double(x), 100, {}});
  return selected;
}

FlaggedPoints spaced(FlaggedPoints selection, const Distribution& d, std::size_t required) {
  testing::TestBudget t;
  return compute_frame_spacing(std::move(selection), d, required, t.budget).value();
}

std::vector<double> xs(const FlaggedPoints& points) {
  std::vector<double> out;
  for (const auto& p : points) out.push_back(p.x);
  return out;
}

TEST(FrameSpacing, TheStepCountRoundsHalfUp) {
  // d = 100 between the run's first and last holes.
  auto three = spaced(dense_selection(), rail_distribution(40), 0);  // d / step 2.5 → 3 intervals
  ASSERT_EQ(three.size(), 4u);
  EXPECT_NEAR(three[1].x, 100 + 100.0 / 3, 1e-9);
  EXPECT_EQ(json_of(three[1]).find("minFill"), std::string::npos);
  EXPECT_EQ(xs(spaced(dense_selection(), rail_distribution(40.0016), 0)), (std::vector<double>{100, 150, 200}));
}

TEST(FrameSpacing, IdealHolesCarryOnlyTheirMarksRunPointsKeepTheirKeys) {
  auto d = rail_distribution(40);
  // A small hole in the letter where the first ideal hole would go: the run point at 134 serves.
  d.polys.push_back({{133.3, 99.9}, {133.4, 99.9}, {133.4, 100.1}, {133.3, 100.1}});
  auto holes = spaced(dense_selection(), d, 0);
  ASSERT_EQ(holes.size(), 4u);
  EXPECT_EQ(json_of(holes[1]), R"({"x":134.0,"y":100.0,"axisPositionMm":134,"railDistributed":true,"terminal":false})");
  EXPECT_EQ(json_of(holes[2]).substr(json_of(holes[2]).find(",\"y\"")),
            R"(,"y":100.0,"railDistributed":true,"terminal":false})");
}

TEST(FrameSpacing, RunsLeftAlone) {
  // Fewer than three holes on the run, or a span below 2·S: unchanged apart from the order.
  auto few = points(R"([{"x": 300, "y": 100}, {"x": 100, "y": 100, "anchor": true}])");
  EXPECT_EQ(json_of(spaced(few, rail_distribution(40), 0)),
            R"([{"x":100.0,"y":100.0,"anchor":true},{"x":300.0,"y":100.0}])");
  auto short_span = points(R"([{"x": 100, "y": 100}, {"x": 105, "y": 100}, {"x": 110, "y": 100}])");
  EXPECT_EQ(xs(spaced(short_span, rail_distribution(40, 6), 0)), (std::vector<double>{100, 105, 110}));
  // Off the run (beyond T in y) the holes are never touched.
  auto off = dense_selection();
  for (auto& p : off) p.y = 130;
  EXPECT_EQ(spaced(off, rail_distribution(40), 0).size(), off.size());
  // More holes required than the run can take: the run keeps its holes.
  EXPECT_EQ(spaced(dense_selection(), rail_distribution(40), 30).size(), dense_selection().size());
}

TEST(FrameSpacing, AnchorsAndFreeEndsStayAndSplitTheRun) {
  auto selection = dense_selection();
  selection[10].keys = {{"anchor", true}};  // x 150
  auto holes = spaced(selection, rail_distribution(25), 0);
  // Two pairs of 50 mm, each d / step = 2: one hole between.
  EXPECT_EQ(xs(holes), (std::vector<double>{100, 125, 150, 175, 200}));
}

TEST(FrameSpacing, InputChecks) {
  struct Case {
    Distribution d;
    std::string expected;
  };
  auto with = [](auto change) {
    Distribution d = rail_distribution(40);
    change(d);
    return d;
  };
  const Case cases[] = {
      {rail_distribution(40), "ok"},
      {with([](Distribution& d) { d.polys.clear(); }), "Invalid frame spacing input"},
      {with([](Distribution& d) { d.step_mm = 4.99; }), "Invalid frame spacing input"},
      {with([](Distribution& d) { d.diameter_mm = 0.49; }), "Invalid frame spacing input"},
      {with([](Distribution& d) { d.rails[0].runs.push_back({}); }), "Invalid frame spacing input"},
      {with([](Distribution& d) { d.rails[0].poly.resize(2); }), "Invalid frame spacing input"},
      {with([](Distribution& d) { d.rails[0].runs[0][3].keys = {{"anchor", "yes"}}; }), "Invalid frame rail flags"},
      {with([](Distribution& d) { d.polys[0].resize(200'000, models::FramePoint{1, 1}); }), "Frame spacing point limit"},
  };
  for (const Case& c : cases) {
    std::uint64_t count = 0;
    auto checked = check_frame_spacing_input(c.d, count);
    EXPECT_EQ(checked ? "ok" : checked.error(), c.expected);
  }
}

TEST(FrameSpacing, DistributeModeAnswersEveryItemOrTheFirstError) {
  models::frame_rails::Distribute request;
  request.items.push_back({dense_selection(), 0, rail_distribution(40)});
  request.items.push_back({points(R"([{"x": 1, "y": 2}])"), 0, rail_distribution(40)});
  testing::TestBudget t;
  std::uint64_t count = 0;
  auto answer = run_frame_distribute(request, t.budget, count).value();
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0].size(), 4u);
  EXPECT_EQ(json_of(answer[1]), R"([{"x":1.0,"y":2.0}])");

  request.items[1].required = 10'001;
  count = 0;
  EXPECT_EQ(run_frame_distribute(request, t.budget, count).error(), "Invalid frame spacing items");
  request.items[1].required = 0;
  request.items[1].selected = points(R"([{"x": 1, "y": 2, "freeEnd": 0}])");
  count = 0;
  EXPECT_EQ(run_frame_distribute(request, t.budget, count).error(), "Invalid frame rail flags");
  EXPECT_TRUE(run_frame_distribute({}, t.budget, count).value().empty());
  t.stop = true;
  EXPECT_EQ(compute_frame_spacing(dense_selection(), rail_distribution(40), 0, t.budget).error(), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
