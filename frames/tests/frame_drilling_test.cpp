#include "frames/frame_drilling.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_drilling::Item;
using models::frame_drilling::Request;

using testing::box;

// A horizontal member from (x0, y) to (x1, y), `width` wide, its bar reaching `beyond` past
// both ends (at an end of the bar itself no hole keeps the profile margin).
MemberSegment member(double x0, double x1, double y, double width, double beyond = 10) {
  const double l = x0 - beyond;
  const double r = x1 + beyond;
  return {{x0, y}, {x1, y}, {{{l, y - width / 2}, {r, y - width / 2}, {r, y + width / 2}, {l, y + width / 2}}}};
}

const Rings kLetter{box(0, 0, 5000, 200)};

std::vector<DrillPosition> positions(const MemberSegment& segment, const Rings& letter, DrillSettings settings,
                                     bool first_only = false) {
  testing::TestBudget t;
  return segment_drill_positions(segment, LetterIndex(letter), settings, first_only, t.budget).value();
}

TEST(FrameDrilling, StationsEveryTwoMillimetres) {
  const DrillSettings settings{4, 2, 40, 3};
  struct Case {
    double length;
    std::size_t stations;
  };
  for (const Case& c : {Case{1, 2}, Case{10, 5}, Case{4001, 2000}, Case{4000, 2000}, Case{3, 2}}) {
    auto found = positions(member(100, 100 + c.length, 100, 40), kLetter, settings);
    ASSERT_EQ(found.size(), c.stations + 1) << c.length;
    EXPECT_DOUBLE_EQ(found[1].axis_position_mm, c.length / static_cast<double>(c.stations));
    EXPECT_DOUBLE_EQ(found.back().axis_position_mm, c.length);
    EXPECT_FALSE(found[0].off_axis);
  }
  EXPECT_EQ(positions(member(100, 4101, 100, 40), kLetter, settings, true).size(), 1u);
  // At the bar's own ends the profile margin is not kept.
  EXPECT_EQ(positions(member(100, 110, 100, 40, 0), kLetter, settings).front().axis_position_mm, 4);
}

TEST(FrameDrilling, SidewaysWhereTheAxisIsTooCloseToTheOutline) {
  // The axis 4.5 mm inside the letter's top edge (clearance needed 4.1); 3.5 mm: the
  // position 1 mm inside is taken instead.
  const DrillSettings settings{4, 2, 40, 3};
  auto inside = positions(member(100, 110, 4.5, 40), kLetter, settings);
  EXPECT_FALSE(inside[0].off_axis);
  auto shifted = positions(member(100, 110, 3.5, 40), kLetter, settings);
  ASSERT_FALSE(shifted.empty());
  EXPECT_TRUE(shifted[0].off_axis);
  EXPECT_DOUBLE_EQ(shifted[0].y, 4.5);  // the left normal of a rightward axis points down the page
  // Nothing fits: the member lies outside the letter.
  EXPECT_TRUE(positions(member(100, 110, -50, 40), kLetter, settings).empty());
  // The profile too narrow for the hole: no positions and no steps.
  testing::TestBudget t;
  EXPECT_TRUE(segment_drill_positions(member(100, 110, 100, 5), LetterIndex(kLetter), {4, 2, 5, 3}, false, t.budget)->empty());
  EXPECT_EQ(t.budget.counter(), 0u);
}

std::string drill(const Request& request, bool stopped = false) {
  std::atomic<bool> stop{stopped};
  return testing::outcome(run_frame_drilling(request, stop));
}

TEST(FrameDrilling, RequestChecksAndAnswerNesting) {
  const Item item{kLetter, {member(100, 102, 100, 40)}, 4, 2, 40, 3};
  EXPECT_EQ(drill({{item, Item{kLetter, {}, 4, 2, 40, 3}}}),
            R"([[[{"x":100.0,"y":100.0,"axisPositionMm":0.0,"offAxis":false},)"
            R"({"x":101.0,"y":100.0,"axisPositionMm":1.0,"offAxis":false},)"
            R"({"x":102.0,"y":100.0,"axisPositionMm":2.0,"offAxis":false}]],[]])");
  EXPECT_EQ(drill({}), "[]");
  struct Case {
    Request request;
    std::string expected;
  };
  Item coinciding = item;
  coinciding.segments[0].b = coinciding.segments[0].a;
  Item no_letter = item;
  no_letter.polys.clear();
  Item diameter = item;
  diameter.diameter_mm = 0;
  Item too_far = item;
  too_far.segments[0].poly[2].x = 1e9 + 1;
  Item many = item;
  many.segments.assign(2'501, item.segments[0]);
  const Case cases[] = {
      {{{coinciding}}, "Invalid frame drilling input"},
      {{{no_letter}}, "Invalid frame drilling input"},
      {{{diameter}}, "Invalid frame drilling input"},
      {{{too_far}}, "Invalid frame drilling input"},
      {{{many, many}}, "Invalid frame drilling input"},
      {{std::vector<Item>(10'001, coinciding)}, "Frame drilling item limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(drill(c.request), c.expected);
  EXPECT_EQ(drill({std::vector<Item>(10'001, coinciding)}, true), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
