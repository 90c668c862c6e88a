#include "frames/rail_heights.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::Heights;

// A horizontal stretch 10 mm long at height y.
models::frame_rails::FlaggedPoints stretch(double y) { return {{0, y, {}}, {10, y, {}}}; }

FrameResult<std::vector<double>> heights(const Heights& request) {
  testing::TestBudget t;
  std::uint64_t count = 0;
  return run_rail_heights(request, t.budget, count);
}

TEST(RailHeights, TheGridAloneOverTheBand) {
  auto grid = heights({{}, 10, 0, 60}).value();  // band 5 .. 55
  ASSERT_EQ(grid.size(), 41u);
  for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_DOUBLE_EQ(grid[i], 5 + 1.25 * static_cast<double>(i));
  auto band40 = heights({{}, 10, 0, 50}).value();
  ASSERT_EQ(band40.size(), 41u);
  EXPECT_DOUBLE_EQ(band40.front(), 5);
  EXPECT_DOUBLE_EQ(band40[1] - band40[0], 1);
  EXPECT_DOUBLE_EQ(band40.back(), 45);
  // A band of 1.1 mm: every grid step below 0.05 thins to the first.
  EXPECT_EQ(heights({{}, 1, 0, 2.1}).value(), std::vector<double>{0.5});
}

TEST(RailHeights, Checks) {
  struct Case {
    Heights request;
    bool ok;
  };
  const Case cases[] = {
      {{{}, 1, 0, 2.1}, true},
      {{{}, 1, 0, 2.0999999}, false},
      {{{}, 0.99, 0, 100}, false},
      {{{}, 200.5, 0, 1000}, false},
      {{{}, 10, 1e9 + 1, 100}, false},
      {{{}, 10, 0, NAN}, false},
      {{std::vector<models::frame_rails::FlaggedPoints>(10'001), 10, 0, 100}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(heights(c.request).has_value(), c.ok) << c.request.profile << " " << c.request.bounds_height;
  EXPECT_EQ(heights({{}, 0.99, 0, 100}).error(), "Invalid rail height input");
  Heights flagged{{testing::points(R"([{"x": 0, "y": 1, "corner": 1}])")}, 10, 0, 100};
  EXPECT_EQ(heights(flagged).error(), "Invalid frame rail flags");
}

TEST(RailHeights, HorizontalStretchesAddTheirMidHeights) {
  // Grid 0.5 .. 40.5 in steps of 1; 10.00, 10.04, 10.08 thin out to 10.00.
  Heights request{{stretch(10.00), stretch(10.04), stretch(10.08)}, 1, 0, 41};
  auto levels = heights(request).value();
  EXPECT_EQ(levels.size(), 42u);
  EXPECT_EQ(std::ranges::count(levels, 10.0), 1);
  EXPECT_EQ(std::ranges::count_if(levels, [](double y) { return y > 10 && y < 10.1; }), 0);

  // Not horizontal (|Δy| not below 0.02), not longer than half the profile, or starting outside the band.
  Heights skipped{{{{0, 1, {}}, {10, 1.02, {}}}, {{0, 20.2, {}}, {0.5, 20.2, {}}}, stretch(0.4)}, 1, 0, 41};
  EXPECT_EQ(heights(skipped).value().size(), 41u);
  // A first point exactly on the band's edge counts.
  Heights edge{{{{0, 0.5, {}}, {10, 0.49, {}}}}, 1, 0, 41};
  EXPECT_EQ(heights(edge).value().front(), 0.495);
}

TEST(RailHeights, MoreThanAHundredLevelsAreSampledEvenly) {
  // Grid 0.5, 2.5, ..., 80.5 and 109 stretches between: 150 levels, all kept by the thinning.
  Heights request{{}, 1, 0, 81};
  for (int m = 1; m <= 145; ++m)
    if (m % 4 != 0) request.lines.push_back(stretch(0.5 + 0.5 * m));
  std::vector<double> all;
  for (int i = 0; i <= 40; ++i) all.push_back(0.5 + 2 * i);
  for (const auto& line : request.lines) all.push_back(line[0].y);
  std::ranges::sort(all);
  ASSERT_EQ(all.size(), 150u);

  testing::TestBudget t;
  std::uint64_t count = 0;
  auto levels = run_rail_heights(request, t.budget, count).value();
  ASSERT_EQ(levels.size(), 100u);
  const std::size_t first_indices[] = {0, 2, 3, 5, 6, 8};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(levels[i], all[first_indices[i]]);
  EXPECT_EQ(levels[97], all[146]);
  EXPECT_EQ(levels[98], all[147]);
  EXPECT_EQ(levels[99], all[149]);
  EXPECT_EQ(t.budget.counter(), 109u + 1u);  // one step per point pair, one at the end
  EXPECT_EQ(count, 218u);
}

}  // namespace
}  // namespace brennholt::frames
