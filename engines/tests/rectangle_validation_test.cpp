/*
 * Checks how a job is validated and turned into whole-unit sizes, allowed turns and a registry
 * entry per part. The tests build small jobs from the fixtures, change one aspect, and look either
 * at the prepared request and registry or at the error text from error_of(). Lengths go in as
 * millimetres and come out in steps of 0.01 mm. The expected values also pin down the rounding,
 * the tolerance at the rectangle's edge, and which check speaks first.
 */
#include "engines/rectangle_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engines/tests/rectangle_fixtures.hpp"

namespace brennholt::engines::rectangle {
namespace {

using namespace testing;

// Nothing in these tests raises this flag; the test of a stopped job uses its own.
std::atomic<bool> not_stopped{false};

std::expected<Prepared, std::string> validate(const Job& job) { return validate_rectangle_job(job, not_stopped); }

// Answers "accepted" for a valid job, so accepted and refused cases fit in the same table column.
std::string error_of(const Job& job) {
  auto prepared = validate(job);
  return prepared ? "accepted" : prepared.error();
}

TEST(RectangleValidation, ReservedRectanglesTurnsAndVariants) {
  struct Case {
    const char* name;
    std::vector<Point> outer;
    std::vector<double> allowed;
    bool continuous;
    std::vector<int> turns;
    std::vector<std::pair<std::int64_t, std::int64_t>> variants;
    double angle;
    double absolute = 0;  // of the first turn
  };
  // A turn is kept when the part's angle plus 0 or 90 is allowed, with half turns counting as
  // equal. For "upright" the first side runs along y, so the angle is −90 and −90 + 90 = 0 fits,
  // with the sides swapped. For "odd size", 100.004 mm is 10000.4 units and is rounded up to
  // 10001. A continuous job takes both turns even with no angle listed, and a last point that
  // repeats the first is ignored.
  const Case cases[] = {
      {"flat", box(0, 0, 100, 50), {0}, false, {0}, {{10000, 5000}}, 0},
      {"upright", {{0, 0}, {0, 100}, {50, 100}, {50, 0}}, {0}, false, {90}, {{5000, 10000}}, -90},
      {"continuous", box(0, 0, 100, 50), {}, true, {0, 90}, {{10000, 5000}, {5000, 10000}}, 0},
      {"half turn only", box(0, 0, 100, 50), {0, 180}, false, {0}, {{10000, 5000}}, 0},
      {"allowed 90 and 270", box(0, 0, 100, 50), {270.0004, 90}, false, {90}, {{5000, 10000}}, 0, 90},
      {"closed repeat", {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, {0}, false, {0}, {{10000, 5000}}, 0},
      {"odd size", box(10, 20, 100.004, 49.99), {0}, false, {0}, {{10001, 4999}}, 0},
  };
  for (const Case& c : cases) {
    Job job = job_of({part_of(0, c.outer)});
    job.allowed_angles = c.allowed;
    job.continuous = c.continuous;
    auto prepared = validate(job);
    ASSERT_TRUE(prepared) << c.name << ": " << prepared.error();
    const Entry& entry = prepared->registry.at(0);
    std::vector<int> turns;
    for (const Turn& turn : entry.turns) turns.push_back(turn.turn);
    EXPECT_EQ(turns, c.turns) << c.name;
    EXPECT_NEAR(entry.turns[0].absolute, c.absolute, 1e-9) << c.name;
    EXPECT_NEAR(entry.shape.angle, c.angle, 1e-9) << c.name;
    std::vector<std::pair<std::int64_t, std::int64_t>> variants;
    const Item& item = prepared->request.items.at(0);
    // A variant's angle goes by its place in the list and not by the turn: "upright" has turn 90,
    // yet its only variant has angle 0.
    for (std::size_t i = 0; i < item.variants.size(); ++i) {
      variants.emplace_back(item.variants[i].w, item.variants[i].h);
      EXPECT_EQ(item.variants[i].variant_index, static_cast<int>(i));
      EXPECT_EQ(item.variants[i].angle, i == 0 ? 0 : 90);
    }
    EXPECT_EQ(variants, c.variants) << c.name;
  }
}

TEST(RectangleValidation, WorkingSheetRequestAndRegistry) {
  Job job = job_of({part_of(0, box(0, 0, 100, 50))}, 3000, 1500);
  job.margin = 10;
  // Just above 2 mm, so the gap is rounded up to 201 units, not down to 200: the parts do not end
  // up closer than asked.
  job.gap = 2.000000001;
  job.parts[0].source_id = "src";
  job.parts[0].group_id = "g\"1";
  job.parts[0].source_indices = {4, 9};
  auto prepared = validate(job);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->request.gw, 298000);
  EXPECT_EQ(prepared->request.gh, 148000);
  EXPECT_EQ(prepared->request.gap_px, 201);
  // The id is a JSON array that ends with the part's index. The copy index was not set and appears
  // as null, and the quote in the group id is escaped.
  EXPECT_EQ(prepared->registry[0].instance_id, R"(["src",null,"g\"1",0])");
  EXPECT_EQ(prepared->registry[0].source_indices, (std::vector<std::size_t>{4, 9}));
  const nlohmann::json json = to_json(*prepared);
  EXPECT_EQ(json["request"]["geometry"], "rectangles-v1");
  EXPECT_EQ(json["request"]["objective"], "compact");
  EXPECT_EQ(json["request"]["resMm"], 0.01);
  EXPECT_EQ(json["request"]["GW"], 298000);
  EXPECT_EQ(json["registry"][0]["shape"]["w"], 100.0);
  EXPECT_EQ(json["registry"][0]["turns"][0]["turn"], 0);

  // Two margins of 60 use up the whole width of 120, so no working sheet is left.
  job.sheet_w = 120;
  job.margin = 60;
  EXPECT_EQ(error_of(job), "Invalid working sheet");
}

TEST(RectangleValidation, MaterialAreaCountsHolesAndMatrices) {
  Part part = part_of(0, box(0, 0, 100, 50));
  part.contours.push_back({box(10, 10, 10, 10), kIdentity, true});
  // The same 10 × 10 hole drawn at half size under a matrix that doubles it.
  part.contours.push_back({box(15, 15, 5, 5), {2, 0, 0, 2, 0, 0}, true});
  auto prepared = validate(job_of({part}));
  ASSERT_TRUE(prepared) << prepared.error();
  // The matrix scales both sides of the second hole, so its 5 × 5 counts as 10 × 10: 5000 − 100 −
  // 100 = 4800 mm².
  EXPECT_DOUBLE_EQ(prepared->request.items[0].area, 5000 - 100 - 100);

  // Each hole lies within the part and takes 3000 mm², together 6000 of the 5000 available, so no
  // positive material area remains.
  Part holes = part_of(0, box(0, 0, 100, 50));
  holes.contours.push_back({box(0, 0, 100, 30), kIdentity, true});
  holes.contours.push_back({box(0, 20, 100, 30), kIdentity, true});
  EXPECT_EQ(error_of(job_of({holes})), "Invalid original rectangle material area");
}

TEST(RectangleValidation, RefusalsInTheirOrder) {
  // Starts from a fresh valid job with two parts and applies one change, so cases do not affect
  // each other. The lambda is generic because each change has its own closure type.
  const auto with = [](auto change) {
    Job job = job_of({part_of(0, box(0, 0, 100, 50)), part_of(1, box(0, 0, 100, 50))});
    change(job);
    return error_of(job);
  };
  struct Case {
    const char* name;
    std::string error;
    std::string expected;
  };
  // The errors are computed while this list is built; the loop below only compares them. The last
  // cases show the tolerance at the edge: with a rectangle that ends at 100 mm, a contour point at
  // 100.001 is accepted and one at 100.003 is refused.
  const std::vector<Case> cases = {
      {"no parts", with([](Job& j) { j.parts.clear(); }), "Invalid rectangle input"},
      {"upm 0", with([](Job& j) { j.upm = 0; }), "Invalid rectangle input"},
      {"gap NaN", with([](Job& j) { j.gap = std::nan(""); }), "Invalid rectangle input"},
      {"sheet too wide", with([](Job& j) { j.sheet_w = 1000001; }), "Invalid rectangle input"},
      {"angle infinite", with([](Job& j) { j.allowed_angles = {INFINITY}; }), "Invalid rectangle input"},
      {"index", with([](Job& j) { j.parts[1].index = 5; }), "Invalid rectangle input"},
      {"no sources", with([](Job& j) { j.parts[0].source_indices.clear(); }), "Invalid rectangle input"},
      {"matrix NaN", with([](Job& j) { j.parts[0].matrix[4] = std::nan(""); }), "Invalid rectangle input"},
      {"id too long", with([](Job& j) { j.parts[0].copy_index = std::string(4097, 'c'); }), "Invalid rectangle input"},
      {"duplicate source", with([](Job& j) {
         // Source 0 already belongs to the first part, so the repeat is found across parts and not
         // just within one.
         j.parts[1].source_indices = {7, 0};
       }),
       "Duplicate rectangle source contour"},
      {"three points", with([](Job& j) {
         j.parts[0].outer = {{0, 0}, {100, 0}, {100, 50}};
       }),
       "Outer contour is not rectangular"},
      {"L shape", with([](Job& j) {
         j.parts[0].outer = {{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 50}, {0, 50}};
       }),
       "Outer contour is not rectangular"},
      {"chamfer", with([](Job& j) {
         // A cut corner of only 1 mm is enough to refuse the contour.
         j.parts[0].outer = {{0, 0}, {100, 0}, {100, 49}, {99, 50}, {0, 50}};
       }),
       "Outer contour is not rectangular"},
      {"huge point", with([](Job& j) { j.parts[0].outer[2].x = 2e9; }), "Invalid rectangle input"},
      {"no angle", with([](Job& j) { j.allowed_angles.clear(); }),
       "Rectangle rotation is incompatible with selected source axis"},
      {"too long", with([](Job& j) {
         // One millimetre longer than the sheet, and only angle 0 is allowed. The contour is
         // changed along with the outer so that the two still agree.
         j.parts[1].outer = box(0, 0, 3001, 50);
         j.parts[1].contours[0].points = j.parts[1].outer;
       }),
       "Rectangle 1 does not fit in an allowed orientation"},
      {"point outside", with([](Job& j) { j.parts[0].contours[0].points[1].x = 100.003; }),
       "Original geometry exceeds reserved rectangle"},
      {"point on the tolerance", with([](Job& j) { j.parts[0].contours[0].points[1].x = 100.001; }), "accepted"},
      {"contour point infinite", with([](Job& j) { j.parts[0].contours[0].points[1].y = INFINITY; }),
       "Invalid rectangle input"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.name;
}

TEST(RectangleValidation, BoundsStandInForAContourThatIsNoRectangle) {
  Part part = part_of(0, {{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 50}, {0, 50}});
  // The same L shape is refused in the table above. With bounds given, the rectangle is taken from
  // them instead of the outer contour. Bounds without width are refused below.
  part.bounds = std::array<double, 4>{0, 0, 100, 50};
  auto prepared = validate(job_of({part}));
  ASSERT_TRUE(prepared) << prepared.error();
  const Shape& shape = prepared->registry[0].shape;
  EXPECT_EQ(shape.c, 1);
  EXPECT_EQ(shape.w, 100);
  EXPECT_EQ(shape.h, 50);
  EXPECT_EQ(shape.angle, 0);
  part.bounds = std::array<double, 4>{0, 0, 0, 50};
  EXPECT_EQ(error_of(job_of({part})), "Invalid rectangle input");
}

TEST(RectangleValidation, ACancelledJobStopsBeforeAnyCheck) {
  std::atomic<bool> stopped{true};
  // A job without parts would be refused as invalid input, so the answer "stopped" shows that the
  // flag is looked at first.
  Job job = job_of({});
  EXPECT_EQ(validate_rectangle_job(job, stopped), std::unexpected(std::string("stopped")));
}

TEST(RectangleValidation, TheAxisOfATurnedRectangle) {
  // A 100 × 50 rectangle turned by 30°: its reference side points at 30°, its angle is −30.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  Part part = part_of(0, box(0, 0, 100, 50));
  // Sends the side from (0,0) to (100,0) along (c, s), which is 30°, and then moves the part by
  // 500 both ways. The contour needs the same matrix to stay inside the reserved rectangle.
  part.matrix = {c, s, -s, c, 500, 500};
  part.contours[0].matrix = part.matrix;
  Job job = job_of({part});
  job.allowed_angles = {60};
  auto prepared = validate(job);
  ASSERT_TRUE(prepared) << prepared.error();
  const Entry& entry = prepared->registry[0];
  EXPECT_NEAR(entry.shape.angle, -30, 1e-9);
  EXPECT_NEAR(entry.shape.w, 100, 1e-9);
  EXPECT_NEAR(entry.shape.h, 50, 1e-9);
  ASSERT_EQ(entry.turns.size(), 1u);
  EXPECT_EQ(entry.turns[0].turn, 90);  // −30 + 90 = 60
  // The quarter turn puts the 50 mm side along x, hence 5000, although the shape itself keeps 100
  // × 50.
  EXPECT_EQ(prepared->request.items[0].variants[0].w, 5000);
  job.allowed_angles = {0};  // −30 plus a quarter turn is never 0
  EXPECT_EQ(error_of(job), "Rectangle rotation is incompatible with selected source axis");
}

}  // namespace
}  // namespace brennholt::engines::rectangle
