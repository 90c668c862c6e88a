// The contour analysis, piece merge, butt joints and node directions.

#include <gtest/gtest.h>

#include "frames/frame_analysis.hpp"
#include "frames/frame_butt.hpp"
#include "frames/frame_direction.hpp"
#include "frames/frame_merge.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using testing::box;
using testing::json_of;
using testing::outcome;

// The outer list holds letters and each letter holds its contours, hence the three levels of
// brackets in the expected text.
std::string analysis(std::vector<Rings> parts, bool stopped = false) {
  std::atomic<bool> stop{stopped};
  return outcome(run_frame_analysis({std::move(parts)}, stop));
}

TEST(FrameAnalysis, KeepsSourceVerticesFartherThanATolerance) {
  struct Case {
    const char* what;
    std::vector<Rings> parts;
    std::string expected;
  };
  const std::string square = R"([{"x":0.0,"y":0.0},{"x":10.0,"y":0.0},{"x":10.0,"y":10.0},{"x":0.0,"y":10.0}])";
  // The limit lies between 0.19 and 0.21 mm from the chord. Two-point contours follow it by
  // distance: 0.3 apart keeps both points, while (0.1, 0.1) is only 0.14 away and leaves the first
  // alone.
  const std::vector<Case> cases = {
      {"a square", {{box(0, 0, 10, 10)}}, "[[" + square + "]]"},
      {"0.19 mm off the chord", {{{{0, 0}, {5, -0.19}, {10, 0}, {10, 10}, {0, 10}}}}, "[[" + square + "]]"},
      {"0.21 mm off the chord", {{{{0, 0}, {5, -0.21}, {10, 0}, {10, 10}, {0, 10}}}},
       R"([[[{"x":0.0,"y":0.0},{"x":5.0,"y":-0.21},{"x":10.0,"y":0.0},{"x":10.0,"y":10.0},{"x":0.0,"y":10.0}]]])"},
      {"two points apart", {{{{0, 0}, {0.3, 0}}}}, R"([[[{"x":0.0,"y":0.0},{"x":0.3,"y":0.0}]]])"},
      {"two points close", {{{{0, 0}, {0.1, 0.1}}}}, R"([[[{"x":0.0,"y":0.0}]]])"},
      {"a letter without contours", {{}}, "[[]]"},
      {"an empty contour", {{box(0, 0, 1, 1), {}}}, "Frame analysis point limit/empty contour"},
      {"too many letters", std::vector<Rings>(10'001), "Frame analysis part limit"},
      {"a coordinate beyond 1e9", {{{{0, 0}, {2e9, 0}, {0, 1}}}}, "Invalid frame analysis coordinate"},
  };
  for (const Case& c : cases) EXPECT_EQ(analysis(c.parts), c.expected) << c.what;
  // The same 10,001 letters give the part limit above; with the flag set the stop is answered
  // first.
  EXPECT_EQ(analysis(std::vector<Rings>(10'001), true), "stopped");
  // One point over two million shares its error text with the empty contour.
  EXPECT_EQ(analysis({{Ring(2'000'001, Point{0, 0})}}), "Frame analysis point limit/empty contour");
  // All five points are flagged as kept, but the last repeats the first and is dropped, so the
  // ring is not closed twice.
  EXPECT_EQ(json_of(collect_kept_points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {1, 1, 1, 1, 1})),
            R"([{"x":0.0,"y":0.0},{"x":1.0,"y":0.0},{"x":1.0,"y":1.0},{"x":0.0,"y":1.0}])");
}

TEST(FrameAnalysis, CountsItsDistanceEvaluations) {
  // A contour whose every range keeps its farthest point: about n²/2 evaluations.
  Ring zigzag;
  // The heights swing ever wider: 0, -1, 2, -3 and so on. The farthest point of a range is thus
  // the one next to its end, each split removes a single point, and 20,000 points need about 200
  // million evaluations.
  for (int i = 0; i < 20'000; ++i) zigzag.push_back({static_cast<double>(i), i * (i % 2 == 0 ? 1.0 : -1.0)});
  EXPECT_EQ(analysis({{zigzag}}), "Frame analysis work limit");
}

std::string merged(std::vector<AxisSegment> pieces, double width = 10) {
  std::atomic<bool> stop{false};
  return outcome(run_frame_merge({std::move(pieces), width}, stop));
}

TEST(FrameMerge, CollinearPiecesThatTouchBecomeOne) {
  struct Case {
    const char* what;
    std::vector<AxisSegment> pieces;
    std::string expected;
  };
  // A gap of 0.5 mm along the axis is bridged and 0.7 is not. Sideways far less is allowed: 0.06
  // already keeps the pieces apart, though their gap is only 0.2. Where the pieces point in
  // opposite directions the result follows piece i, so its a is at 20 and its corners start from
  // the other side.
  const std::vector<Case> cases = {
      {"0.5 mm apart", {{{0, 0}, {10, 0}}, {{10.5, 0}, {20, 0}}},
       R"([{"i":0,"j":1,"a":{"x":0.0,"y":0.0},"b":{"x":20.0,"y":0.0},"poly":[{"x":0.0,"y":-5.0},{"x":20.0,"y":-5.0},)"
       R"({"x":20.0,"y":5.0},{"x":0.0,"y":5.0}],"lengthMm":20.0}])"},
      {"0.7 mm apart", {{{0, 0}, {10, 0}}, {{10.7, 0}, {20, 0}}}, "[]"},
      {"the direction of piece i", {{{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}},
       R"([{"i":0,"j":1,"a":{"x":20.0,"y":0.0},"b":{"x":0.0,"y":0.0},"poly":[{"x":20.0,"y":5.0},{"x":0.0,"y":5.0},)"
       R"({"x":0.0,"y":-5.0},{"x":20.0,"y":-5.0}],"lengthMm":20.0}])"},
      {"0.06 mm beside", {{{0, 0}, {10, 0}}, {{10.2, 0.06}, {20, 0.06}}}, "[]"},
      {"at an angle", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0.5}}}, "[]"},
      {"one piece", {{{0, 0}, {10, 0}}}, "[]"},
      {"501 pieces", std::vector<AxisSegment>(501, AxisSegment{{0, 0}, {1, 0}}), "Invalid frame merge input"},
  };
  for (const Case& c : cases) EXPECT_EQ(merged(c.pieces), c.expected) << c.what;
  EXPECT_EQ(merged({{{0, 0}, {10, 0}}}, 0), "Invalid frame merge input");
  // Ends are ordered by their position along the given direction, here x. The two at x = 5 come
  // out in the order they went in.
  EXPECT_EQ(json_of(sort_merge_ends({{{5, 0}, {1, 0}, {5, 1}, {3, 0}}}, {1, 0})),
            R"([{"x":1.0,"y":0.0},{"x":3.0,"y":0.0},{"x":5.0,"y":0.0},{"x":5.0,"y":1.0}])");
}

// Builds the bar around an axis; n is the left normal scaled to half the width. From (0, 0) to
// (100, 0) with width 10 it is (0, 5), so the corners start at (0, -5) and run along the axis and
// back. The two points must differ, as the length is a divisor.
MeasuredSegment piece(Point a, Point b, double width = 10) {
  const double length = frame_distance(a, b);
  const Point n{-(b.y - a.y) / length * width / 2, (b.x - a.x) / length * width / 2};
  return {a, b, {{{a.x - n.x, a.y - n.y}, {b.x - n.x, b.y - n.y}, {b.x + n.x, b.y + n.y}, {a.x + n.x, a.y + n.y}}},
          length};
}

// The index i picks the piece to be shortened, and start picks which of its ends is looked at: a
// when true, b when false.
std::string butt(std::vector<MeasuredSegment> pieces, std::size_t i, bool start, double width = 10) {
  std::atomic<bool> stop{false};
  return outcome(run_frame_butt({std::move(pieces), width, i, start}, stop));
}

TEST(FrameButt, AStemEndsOnTheFaceOfThePieceItMeets) {
  // The rail is 10 wide around y = 0, so its faces lie at -5 and 5. A stem from y = 50 therefore
  // ends at 5 and measures 45 mm.
  const MeasuredSegment rail = piece({0, 0}, {100, 0});
  // A stem coming down onto the middle of the rail's axis stops on its upper face.
  EXPECT_EQ(butt({rail, piece({50, 50}, {50, 0})}, 1, false),
            R"([{"j":0,"a":{"x":50.0,"y":50.0},"b":{"x":50.0,"y":5.0},"poly":[{"x":45.0,"y":50.0},)"
            R"({"x":45.0,"y":5.0},{"x":55.0,"y":5.0},{"x":55.0,"y":50.0}],"lengthMm":45.0}])");
  struct Case {
    const char* what;
    std::string answer;
    std::string expected;
  };
  // The first answer is cut to 60 characters, just past point b, as only the chosen face matters
  // there. Near the rail's end the stem stands at x = 3, less than its half width of 5 from the
  // end. The other end of the stem is 50 mm away from the rail, so nothing is met.
  const Case cases[] = {
      {"from below, the lower face", butt({rail, piece({50, -50}, {50, 0})}, 1, false).substr(0, 60),
       R"([{"j":0,"a":{"x":50.0,"y":-50.0},"b":{"x":50.0,"y":-5.0},"po)"},
      {"near the rail's end", butt({rail, piece({3, 50}, {3, 0})}, 1, false), "[]"},
      {"at a slant", butt({rail, piece({10, 50}, {50, 0})}, 1, false), "[]"},
      {"the other end", butt({rail, piece({50, 50}, {50, 0})}, 1, true), "[]"},
      {"i at the piece count", butt({rail}, 1, false), "Invalid frame butt input"},
      {"width 0", butt({rail, piece({50, 50}, {50, 0})}, 1, false, 0), "Invalid frame butt input"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.what;
}

std::string directions(Ring points) {
  std::atomic<bool> stop{false};
  return outcome(run_frame_direction({std::move(points)}, stop));
}

TEST(FrameDirection, VerticalStretchesAndTheirX) {
  struct Case {
    const char* what;
    Ring points;
    std::string expected;
  };
  // Every pair of nodes with start before end gets an entry, so three nodes give three. A pair
  // only 0.1 mm apart in y is not vertical but still reports its x.
  const std::vector<Case> cases = {
      {"dy 50", {{3, 0}, {3, 50}}, R"([{"start":0,"end":1,"vertical":true,"x":3.0}])"},
      {"dy 0.1", {{3, 0}, {3, 0.1}}, R"([{"start":0,"end":1,"vertical":false,"x":3.0}])"},
      {"three nodes", {{0, 0}, {0, 10}, {0, 20}},
       R"([{"start":0,"end":1,"vertical":true,"x":0.0},{"start":0,"end":2,"vertical":true,"x":0.0},)"
       R"({"start":1,"end":2,"vertical":true,"x":0.0}])"},
      {"one node", {{0, 0}}, "Frame direction node limit"},
      {"501 nodes", Ring(501, Point{0, 0}), "Frame direction node limit"},
      {"beyond 1e9", {{0, 0}, {0, 2e9}}, "Invalid frame direction coordinate"},
  };
  for (const Case& c : cases) EXPECT_EQ(directions(c.points), c.expected) << c.what;
  // Leaning 11° all along: not vertical; upright in its middle 60 % though the chord leans 12°.
  const double t11 = std::tan(11 * std::numbers::pi / 180);
  // Four nodes give six pairs, and none may be vertical, so the word true must not occur anywhere
  // in the answer.
  EXPECT_EQ(directions({{0, 0}, {10 * t11, 10}, {20 * t11, 20}, {30 * t11, 30}}).find("true"), std::string::npos);
  const double t12 = std::tan(12 * std::numbers::pi / 180);
  std::atomic<bool> stop{false};
  // The middle 60 % is the stretch from y = 20 to 80, which stands at x = 0. The last node lies at
  // x = 21.3, yet the reported x is that of the upright stretch and not the middle of the chord,
  // about 10.6.
  const auto upright = span_direction(Ring{{0, 0}, {0, 20}, {0, 80}, {100 * t12, 100}}, stop).value();
  EXPECT_TRUE(upright.vertical);
  EXPECT_EQ(upright.x, 0);
  // Angles are measured from the vertical and without a sense of direction: the last step runs
  // back from y = 10 to 0 and still counts as 0, not 180.
  EXPECT_EQ(json_of(sample_step_angles(Ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1, 4)), "[0.0,90.0,0.0]");
}

}  // namespace
}  // namespace brennholt::frames
