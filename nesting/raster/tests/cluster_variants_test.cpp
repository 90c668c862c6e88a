/*
 * Checks `build_cluster_variants`, which turns a cluster of pixel parts by each requested angle
 * and answers one variant per angle. Small pictures go in as rows of text, and the turned runs are
 * compared as pictures again. The tests cover exact quarter turns, fractional positions, sampling
 * at other angles, and the refusals with their texts. The helpers below build the angles and
 * parts, and a shared flag that stays lowered serves the runs that should finish.
 */
#include "nesting/raster/cluster_variants.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

namespace cv = models::cluster_variants;
using models::prefill::Angle;
using testing::picture_of;
using testing::rows_of;

const CancelFlag kRunning{false};

// Cosine and sine come from floating-point maths, so for 90 degrees the cosine is tiny but not
// exactly 0. A test that wants exact values writes the angle out, as in {90, 0, 1}.
Angle turn(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {degrees, std::cos(r), std::sin(r)};
}

// Width and height follow from the picture, whose first row must exist and sets the width. `area`
// is a free number, not the count of filled pixels.
cv::Part part_of(double x, double y, const std::vector<std::string>& picture, double area = 1) {
  return {x, y, picture.front().size(), picture.size(), area, rows_of(picture)};
}

TEST(ClusterVariants, QuarterTurnsMovePixelsExactly) {
  // A 3 × 2 part: its top-left pixel lands at column 1, row 0 after a quarter turn.
  const std::vector<std::string> picture{"#..", "##."};
  auto variants = build_cluster_variants({{part_of(0, 0, picture)}, {{90, 0, 1}, turn(180), turn(270)}}, kRunning);
  ASSERT_TRUE(variants) << variants.error();
  // Asserted rather than expected, because the indexing below needs all three variants.
  ASSERT_EQ(variants->size(), 3u);
  const cv::Variant& quarter = (*variants)[0];
  EXPECT_EQ(quarter.w, 2);
  EXPECT_EQ(quarter.h, 3);
  ASSERT_EQ(quarter.parts.size(), 1u);
  EXPECT_EQ(quarter.parts[0].w, 2u);
  EXPECT_EQ(quarter.parts[0].h, 3u);
  // With H = 2, pixel (x, y) goes to (H - 1 - y, x): (0, 0) lands at (1, 0), (0, 1) at (0, 0) and
  // (1, 1) at (0, 1).
  EXPECT_EQ(picture_of(quarter.parts[0].runs, 2), (std::vector<std::string>{"##", "#.", ".."}));
  // The half turn takes (x, y) to (2 - x, 1 - y), so the corner pixel (0, 0) ends at (2, 1).
  EXPECT_EQ(picture_of((*variants)[1].parts[0].runs, 3), (std::vector<std::string>{".##", "..#"}));
  // Three quarters take (x, y) to (y, 2 - x), which sends (0, 0) to (0, 2).
  EXPECT_EQ(picture_of((*variants)[2].parts[0].runs, 2), (std::vector<std::string>{"..", ".#", "##"}));
}

TEST(ClusterVariants, QuarterTurnsKeepFractionalPositionsAndPlaceEachPart) {
  // A 4 × 4 host at (0.5, 0) and a 1 × 2 guest at (1.5, 1) inside it.
  const cv::Request request{{part_of(0.5, 0, {"####", "#..#", "#..#", "####"}, 10), part_of(1.5, 1, {"#", "#"}, 2)},
                            {{89.9999999999, 0.3, std::sqrt(1 - 0.09)}}};
  auto variants = build_cluster_variants(request, kRunning);
  ASSERT_TRUE(variants) << variants.error();
  const cv::Variant& v = (*variants)[0];
  EXPECT_EQ(v.angle, 90);  // taken as a quarter turn; c and s do not matter then
  // The sum of the given areas, 10 + 2, although the host's picture has 12 filled pixels of its
  // own.
  EXPECT_EQ(v.area, 12);
  EXPECT_EQ(v.w, 4);
  EXPECT_EQ(v.h, 4);
  // Cluster W = H = 4; guest (px, py) = (1, 1), w = 1, h = 2: (H − py − h, px) = (1, 1).
  EXPECT_EQ(v.parts[1].x, 1);
  EXPECT_EQ(v.parts[1].y, 1);
  // The upright 1 × 2 guest lies on its side after the turn, so its width and height change
  // places.
  EXPECT_EQ(v.parts[1].w, 2u);
  EXPECT_EQ(v.parts[1].h, 1u);

  // Only the guest, at a fractional place: positions stay fractional and sizes unrounded.
  auto lone = build_cluster_variants({{part_of(0.25, 0.5, {"#", "#"}), part_of(2, 0, {"#"})}, {turn(90)}}, kRunning);
  ASSERT_TRUE(lone);
  EXPECT_DOUBLE_EQ((*lone)[0].w, 2.5);   // H = 2.5 − 0
  EXPECT_DOUBLE_EQ((*lone)[0].h, 2.75);  // W = 3 − 0.25
  // The part's own place follows from the same formula: x = 2.5 - 0.5 - 2 = 0, and y = 0.25 - 0.25
  // = 0 measured from the cluster's left edge.
  EXPECT_DOUBLE_EQ((*lone)[0].parts[0].x, 0);
  EXPECT_DOUBLE_EQ((*lone)[0].parts[0].y, 0);
}

TEST(ClusterVariants, GeneralAnglesSampleTheNearestPixel) {
  auto single = build_cluster_variants({{part_of(0, 0, {"#"})}, {turn(45)}}, kRunning);
  ASSERT_TRUE(single) << single.error();
  const cv::Variant& v = (*single)[0];
  EXPECT_EQ(v.angle, 45);
  EXPECT_EQ(v.w, 2);  // ⌈√2⌉
  EXPECT_EQ(v.h, 2);
  EXPECT_EQ(v.parts[0].x, 0);
  EXPECT_EQ(v.parts[0].y, 0);
  // One source pixel fills one of the four pixels in the enlarged box, so the box grows without
  // the part growing with it.
  EXPECT_EQ(picture_of(v.parts[0].runs, 2), (std::vector<std::string>{"#.", ".."}));

  // A full rectangle turned keeps about its area and stays inside its variant.
  std::vector<std::string> block(10, std::string(30, '#'));
  auto turned = build_cluster_variants({{part_of(0, 0, block)}, {turn(30)}}, kRunning);
  ASSERT_TRUE(turned);
  const cv::VariantPart& p = (*turned)[0].parts[0];
  std::size_t pixels = 0;
  // Run ends are inclusive, hence the + 1.
  for (const models::Run& run : p.runs.runs()) pixels += static_cast<std::size_t>(run.end - run.start + 1);
  // The block has 30 × 10 = 300 pixels. Nearest-pixel sampling cannot keep that count exactly, so
  // a tenth either way is allowed.
  EXPECT_NEAR(static_cast<double>(pixels), 300, 30);
  EXPECT_LE(p.x + static_cast<double>(p.w), (*turned)[0].w);
  EXPECT_LE(p.y + static_cast<double>(p.h), (*turned)[0].h);
}

TEST(ClusterVariants, RefusesBadInputInStepOrder) {
  struct Case {
    cv::Request request;
    std::string error;
  };
  const std::vector<std::string> dot{"#"};
  // Each case breaks one rule: no parts, 721 angles, a negative area, a position too far out, runs
  // in the wrong order, a run ending at column 2 of a part 2 wide, a cosine and sine off the unit
  // circle, a full turn of 360, and too much sampling work. The part cases carry no angles, which
  // shows that parts are checked even when nothing is to be turned. The last picture has no filled
  // pixel, so its refusal comes from the size of the box.
  std::vector<Case> cases{
      {{{}, {}}, "Invalid cluster variant request"},
      {{{part_of(0, 0, dot)}, std::vector<Angle>(721, turn(0))}, "Invalid cluster variant request"},
      {{{part_of(0, 0, dot, -1)}, {}}, "Invalid cluster variant part"},
      {{{part_of(2e9, 0, dot)}, {}}, "Invalid cluster variant part"},
      {{{cv::Part{0, 0, 2, 1, 1, models::RunRows{{{1, 1}, {0, 0}}}}}, {}}, "Invalid cluster variant runs"},
      {{{cv::Part{0, 0, 2, 1, 1, models::RunRows{{{0, 2}}}}}, {}}, "Invalid cluster variant runs"},
      {{{part_of(0, 0, dot)}, {{30, 1, 1}}}, "Invalid cluster variant angle"},
      {{{part_of(0, 0, dot)}, {{360, 1, 0}}}, "Invalid cluster variant angle"},
      {{{part_of(0, 0, std::vector<std::string>(1000, std::string(32768, '.')))}, {turn(45)}},
       "Cluster variant work limit"},
  };
  for (const Case& c : cases) {
    auto answer = build_cluster_variants(c.request, kRunning);
    // Stops the test here, since there is no error to read from a successful answer.
    ASSERT_FALSE(answer) << c.error;
    EXPECT_EQ(answer.error(), c.error);
  }
  // The tall part is accepted at a quarter turn; no angle at all gives no variant.
  auto tall = build_cluster_variants({{part_of(0, 0, std::vector<std::string>(1000, std::string(32768, '.')))},
                                      {turn(90)}},
                                     kRunning);
  ASSERT_TRUE(tall) << tall.error();
  // The 1000 rows have become the width.
  EXPECT_EQ((*tall)[0].parts[0].w, 1000u);
  auto none = build_cluster_variants({{part_of(0, 0, dot)}, {}}, kRunning);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Just below a full turn is accepted and reported as 0, whereas exactly 360 is refused above.
  EXPECT_EQ(build_cluster_variants({{part_of(0, 0, dot)}, {{359.99999999999, 1, 0}}}, kRunning)->front().angle, 0);

  // A request without angles would otherwise succeed with an empty answer, so the flag must be
  // read even when there is nothing to build.
  const CancelFlag stopped{true};
  EXPECT_EQ(build_cluster_variants({{part_of(0, 0, dot)}, {}}, stopped).error(), "RARO DODI stopped");
}

}  // namespace
}  // namespace brennholt::raster
