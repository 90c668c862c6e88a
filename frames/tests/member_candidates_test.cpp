/*
 * Checks how candidate hole positions are gathered for the members of a frame from a letter's
 * strokes and from given pins. Small helpers build a request as JSON, which is then read into the
 * real request type. The first tests call single stages, for one connection, for a member's pins,
 * for the overhangs and for the band in member coordinates; the last ones send whole requests
 * through the reader and the mode's input checks. A row holds the chosen `points` and the further
 * positions in `extra`, and many tests compare its JSON text, so key order and marks count too.
 */
#include "frames/member_candidates.hpp"

#include <gtest/gtest.h>

#include "frames/frame_member_candidates.hpp"
#include "frames/member_candidate_services.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using nlohmann::json;
using testing::box;
using testing::json_of;

// Two numbers in braces become an [x, y] array; nlohmann would build an object only from pairs
// that begin with a string.
json ring_json(const Ring& ring) {
  json out = json::array();
  for (const Point& p : ring) out.push_back({p.x, p.y});
  return out;
}

// Writes the stroke twice over, as its points and as one segment of kind L between each two
// neighbours, so n points give n − 1 segments. The two flags mark which ends of the stroke are
// free.
json straight_line(std::vector<Point> points, bool start_end = false, bool end_end = false) {
  json line{{"points", json::array()}, {"segments", json::array()}, {"startEnd", start_end}, {"endEnd", end_end}, {"looped", false}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    line["points"].push_back({points[i].x, points[i].y});
    if (i + 1 < points.size())
      line["segments"].push_back({{"kind", "L"}, {"p", {{points[i].x, points[i].y}, {points[i + 1].x, points[i + 1].y}}}});
  }
  return line;
}

// Takes horizontal or vertical members only: any other direction would get a vertical strip around
// a.x. The strip ends exactly at a and b and reaches half_width to either side of the axis.
json member(Point a, Point b, double half_width, json pins = json::array(), bool structural = false) {
  const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
  const Ring strip = a.y == b.y ? box(std::min(a.x, b.x), a.y - half_width, std::max(a.x, b.x), a.y + half_width)
                                : box(a.x - half_width, lo, a.x + half_width, hi);
  return {{"a", {a.x, a.y}}, {"b", {b.x, b.y}}, {"poly", ring_json(strip)}, {"pins", std::move(pins)},
          {"structural", structural}};
}

// Uses the same number for x and for the position along the axis, which agrees only for a member
// that starts at x 0 and runs along x, such as the one from (0, 0) to (100, 0).
json pins_at(const std::vector<double>& positions, double y = 0) {
  json pins = json::array();
  for (double t : positions) pins.push_back({{"x", t}, {"y", y}, {"axisPositionMm", t}, {"offAxis", false}});
  return pins;
}

// A frame of one horizontal member from (0, 0) to (100, 0), whose member coordinates are the
// page's, and a letter box around its middle. Ø1, edge 0, profile 5 (band ±1.9), step 5.
json base_request() {
  // Starts without items, and each test adds its own. The bar is as high as the profile, from −2.5
  // to 2.5, and runs 5 mm past both ends of the member; the shape is so large that its border does
  // not limit holes near the axis.
  return {{"items", json::array()},
          {"shape", {ring_json(box(-500, -500, 500, 500))}},
          {"bars", {ring_json(box(-5, -2.5, 105, 2.5))}},
          {"rows", {-50, 50}},
          {"profile", 5},
          {"diameter", 1},
          {"edge", 0},
          {"frameEdge", 0},
          {"step", 5},
          {"minimum", 0}};
}

MembersRequest request_of(const json& request) { return testing::read_json<MembersRequest>(request.dump()); }

// The row as JSON text, or the error in its place, with the steps spent on it.
struct Computed {
  std::string row;
  std::uint64_t steps;
};

// The row of the item's first connection.
Computed connection_row(const json& request_json) {
  // The request must hold at least one item with one connection, as both are taken by index
  // without a check.
  const MembersRequest request = request_of(request_json);
  testing::TestBudget t;
  auto row = collect_member_candidates(request.items[0], request.items[0].connections[0], request, t.budget);
  return {testing::outcome(row), t.budget.counter()};
}

// All four fields are lists, so callers put braces even round a single ring, line or member.
json item(json polys, json lines, json connections, json overhangs = json::array()) {
  return {{"polys", std::move(polys)}, {"lines", std::move(lines)}, {"connections", std::move(connections)},
          {"overhangs", std::move(overhangs)}};
}

TEST(MemberCandidates, AMemberOfNoLengthGivesAnEmptyRowWithoutAStep) {
  json request = base_request();
  // The stroke does cross y = 0 at x 50 inside the letter, so the empty row comes from the
  // member's two equal ends and not from a lack of strokes.
  request["items"].push_back(item({ring_json(box(30, -20, 70, 20))}, {straight_line({{50, 10}, {50, -10}})},
                                  {member({50, 0}, {50, 0}, 2.5)}));
  const Computed computed = connection_row(request);
  EXPECT_EQ(computed.row, R"({"points":[],"extra":[]})");
  // Zero steps show that the row is answered before any counted work begins.
  EXPECT_EQ(computed.steps, 0u);
}

TEST(MemberCandidates, AFreeEndTakesTheCrossingWithinReachElseItself) {
  // The stroke starts at E = (54.8, 1.4) and crosses the axis 5 mm along it, at (50, 0).
  struct Case {
    double profile;
    std::string free_end;
  };
  // From E to the crossing is √(4.8² + 1.4²) = 5. A profile of 5 just reaches it, and the free end
  // moves to (50, 0) with distance 5; at 4.99 it stays at E with distance 0.
  const Case cases[] = {
      {5, R"({"x":50.0,"y":0.0,"anchor":true,"endDistance":5.0,"freeEnd":true,"terminal":true})"},
      {4.99, R"({"x":54.8,"y":1.4,"anchor":true,"endDistance":0.0,"freeEnd":true,"terminal":true})"},
  };
  for (const Case& c : cases) {
    json request = base_request();
    request["profile"] = c.profile;
    request["items"].push_back(item({ring_json(box(30, -20, 70, 20))},
                                    {straight_line({{54.8, 1.4}, {45.2, -1.4}}, true, false)},
                                    {member({0, 0}, {100, 0}, 2.5)}));
    const json row = json::parse(connection_row(request).row);
    ASSERT_EQ(row["points"].size(), 2u) << row;
    // The plain crossing comes first and is the same for both profiles; only the second point, the
    // free end, depends on the reach.
    EXPECT_EQ(row["points"][0], json::parse(R"({"x":50.0,"y":0.0,"terminal":true})"));
    json end = row["points"][1];
    // The distance comes from a square root and is compared within a tolerance, then overwritten
    // with the expected number so that all other keys can be compared exactly.
    EXPECT_NEAR(end["endDistance"].get<double>(), json::parse(c.free_end)["endDistance"].get<double>(), 1e-9);
    end["endDistance"] = json::parse(c.free_end)["endDistance"];
    EXPECT_EQ(end, json::parse(c.free_end)) << c.profile;
  }
}

TEST(MemberCandidates, ASpanWithOneAdmissibleSampleGivesTwoEqualPointsAndOneExtra) {
  json request = base_request();
  // A stroke on the axis from 40 to 60; only the sample at 50 has the hole's room in the letter.
  request["items"].push_back(item({ring_json(box(48.5, -20, 51.5, 20))}, {straight_line({{40, 0}, {60, 0}})},
                                  {member({0, 0}, {100, 0}, 2.5)}));
  // The single sample serves as both ends of the span, and the pair is not merged. The extra names
  // the sample once, without the anchor mark and with terminal false.
  EXPECT_EQ(connection_row(request).row,
            R"({"points":[{"x":50.0,"y":0.0,"anchor":true,"terminal":true},)"
            R"({"x":50.0,"y":0.0,"anchor":true,"terminal":true}],"extra":[{"x":50.0,"y":0.0,"terminal":false}]})");
}

TEST(MemberCandidates, AStructuralBraceGetsItsSupportPointOnlyStrictlyBetweenItsMargins) {
  // A vertical brace between rails at 0 and 100 crossed by a stroke at y = 50; profile 40, Ø4.
  struct Case {
    double step;  // the support margin is max(profile, step / 2, minimum)
    std::size_t points;
  };
  // Step 100 gives a margin of max(40, 50, 0) = 50, and y = 50 is not strictly between 50 and 100
  // − 50, so only the crossing is left. Step 60 gives max(40, 30, 0) = 40, and 50 lies between 40
  // and 60.
  for (const Case c : {Case{100, 1}, Case{60, 2}}) {
    json request = base_request();
    // Replaces these keys and keeps the others, so the minimum in the margin stays 0.
    request.update({{"rows", {0, 100}}, {"profile", 40}, {"diameter", 4}, {"edge", 2}, {"frameEdge", 3},
                    {"step", c.step}, {"bars", {ring_json(box(30, -20, 70, 120))}}});
    request["items"].push_back(item({ring_json(box(30, 40, 70, 60))}, {straight_line({{30, 50}, {70, 50}})},
                                    {member({50, 0}, {50, 100}, 20, json::array(), true)}));
    const json row = json::parse(connection_row(request).row);
    ASSERT_EQ(row["points"].size(), c.points) << row;
    EXPECT_EQ(row["points"][0], json::parse(R"({"x":50.0,"y":50.0,"terminal":true})"));
    if (c.points == 2) {
      // The support point stands at the same place as the crossing and is listed beside it, told
      // apart by its marks.
      EXPECT_EQ(row["points"][1], json::parse(R"({"x":50.0,"y":50.0,"anchor":true,"memberSupport":true,"terminal":true})"));
    }
  }
}

TEST(MemberCandidates, PinsSplitIntoRunsAtTheDrillingStationSpacing) {
  // On 100 mm the stations lie 2 mm apart: a gap over 2.02 starts a new run. Step 5.
  struct Case {
    std::vector<double> pins;
    std::vector<double> picks;
  };
  // 0 to 3 has gaps of 1 and forms one run, of which the two ends are picked. In 0, 1, 5 the gap
  // of 4 exceeds 2.02, so the runs are {0, 1} and {5}; a run of one pin is both its own first and
  // last and is picked twice.
  const Case cases[] = {{{0, 1, 2, 3}, {0, 3}}, {{0, 1, 5}, {0, 1, 5, 5}}};
  for (const Case& c : cases) {
    const auto m = testing::read_json<Member>(member({0, 0}, {100, 0}, 2.5, pins_at(c.pins)).dump());
    testing::TestBudget t;
    const Row row = collect_pin_material(m, request_of(base_request()), {}, t.budget).value();
    std::vector<double> picks;
    for (const FlaggedPoint& p : row.points) picks.push_back(p.x);
    EXPECT_EQ(picks, c.picks);
    // Every pin is an extra, whether or not it was picked.
    EXPECT_EQ(row.extra.size(), c.pins.size());
    EXPECT_EQ(json_of(row.extra[0]), R"({"x":0.0,"y":0.0,"axisPositionMm":0.0,"materialOverlap":true,"offAxis":false,"terminal":false})");
  }
  // A pick closer than the pin spacing to a candidate found before is dropped.
  const auto m = testing::read_json<Member>(member({0, 0}, {100, 0}, 2.5, pins_at({0, 10})).dump());
  // The pins at 0 and 10 are too far apart for one run, so four picks arise: 0, 0, 10, 10. The
  // candidate at 9 removes the last two, but the equal picks at 0 do not remove each other.
  testing::TestBudget t;
  const Row row = collect_pin_material(m, request_of(base_request()), testing::points(R"([{"x": 9, "y": 0}])"),
                                       t.budget).value();
  ASSERT_EQ(row.points.size(), 2u);  // two runs of one pin; both picks of 10 lie within 2.5 of 9
  EXPECT_EQ(row.points[0].x, 0);
  EXPECT_EQ(row.points[1].x, 0);
  // The pin at 10 is still an extra: the spacing test thins only the picks.
  EXPECT_EQ(row.extra.size(), 2u);
}

TEST(MemberCandidates, OverhangRows) {
  // One admissible pin (the other lies outside the letter): two equal anchors and one extra.
  json request = base_request();
  // The letter reaches from x 30 to 70, so the pin at 40 has room and the one at 90 has none.
  json overhang = member({0, 0}, {100, 0}, 2.5, pins_at({40, 90}));
  request["items"].push_back(item({ring_json(box(30, -20, 70, 20))}, json::array(), json::array(), {overhang}));
  testing::TestBudget t;
  const MembersRequest read = request_of(request);
  EXPECT_EQ(json_of(finish_member_candidates(read.items[0], read, t.budget).value()),
            R"({"points":[{"x":40.0,"y":0.0,"anchor":true,"axisPositionMm":40.0,"offAxis":false,"overhang":true,"terminal":true},)"
            R"({"x":40.0,"y":0.0,"anchor":true,"axisPositionMm":40.0,"offAxis":false,"overhang":true,"terminal":true}],)"
            R"("extra":[{"x":40.0,"y":0.0,"axisPositionMm":40.0,"offAxis":false,"overhang":true,"terminal":false}]})");
  // Admissible pins 12 mm apart with step 5: the two ends and two picks between them.
  request["items"][0]["overhangs"] = {member({0, 0}, {100, 0}, 2.5, pins_at({40, 44, 48, 52})), overhang};
  const MembersRequest wider = request_of(request);
  const Row row = finish_member_candidates(wider.items[0], wider, t.budget).value();
  std::vector<double> xs;
  for (const FlaggedPoint& p : row.points) xs.push_back(p.x);
  // The 12 mm from 40 to 52 are cut into three parts of 4, none longer than the step of 5. The
  // ends come before the picks between them, and the second overhang's pair at 40 follows without
  // being merged with the first one's 40.
  EXPECT_EQ(xs, (std::vector<double>{52, 40, 44, 48, 40, 40}));
  // Four admissible pins of the first overhang and one of the second; the pin at 90 is not among
  // the extras either.
  EXPECT_EQ(row.extra.size(), 5u);
}

TEST(MemberCandidateServices, BandCandidatesInMemberCoordinates) {
  // A member along the diagonal; strokes given in page coordinates.
  const auto frame = member_frame({0, 0}, {100, 100}).value();
  // Position 50 along the member and 2 beside it, taken to the page and back, must return
  // unchanged but for rounding.
  const Point back = from_member_frame(50, 2, frame);
  EXPECT_NEAR(to_member_frame(back, frame).x, 50, 1e-12);
  EXPECT_NEAR(to_member_frame(back, frame).y, 2, 1e-12);
  // A length of 1e-10 is too short to give the member a direction, so there is no frame.
  EXPECT_FALSE(member_frame({1, 1}, {1, 1 + 1e-10}).has_value());

  const Rings letter{box(-1000, -1000, 1000, 1000)};
  const Rings shape{box(-1000, -1000, 1000, 1000)};
  // Holds the addresses of both ring lists, which must outlive it.
  const MemberValidity validity{frame, {&letter, 0.6, &shape, 0.6}};
  const double length = frame.length;
  testing::TestBudget t;
  // The letter and the shape reach far beyond both ends, so it is the member's own length that
  // refuses these two points. The ends themselves, 0 and the length, are allowed.
  for (double x : {-0.001, length + 0.001}) EXPECT_FALSE(member_point_valid(x, 0, validity, t.budget).value());
  for (double x : {0.0, length}) EXPECT_TRUE(member_point_valid(x, 0, validity, t.budget).value());

  // Across the member, along it on the axis, and along it 0.3 mm beside the axis (τ 0.1).
  const auto across = testing::read_json<std::vector<Line>>(json{straight_line({{60, 40}, {40, 60}})}.dump());
  const auto on_axis = testing::read_json<std::vector<Line>>(json{straight_line({{20, 20}, {40, 40}})}.dump());
  // Moving a point by (−d, d) is a step at right angles to the diagonal of length d·√2 = 0.3.
  const double d = 0.3 / std::sqrt(2.0);
  const auto beside = testing::read_json<std::vector<Line>>(json{straight_line({{20 - d, 20 + d}, {40 - d, 40 + d}})}.dump());
  const Rings moved = rings_to_member_frame(letter, frame);
  // Strokes and letter must both be in member coordinates here, with the axis at y 0; a stroke
  // left in page coordinates would be measured against the wrong line.
  auto band = [&](const std::vector<Line>& lines) {
    return member_band_candidates(lines_to_member_frame(lines, frame), moved, 0, 1.9, 0.1, validity, t.budget).value();
  };
  const BandCandidates crossing = band(across);
  ASSERT_EQ(crossing.points.size(), 1u);
  // The stroke meets the diagonal at (50, 50), which is 50·√2 ≈ 70.7 along the member.
  EXPECT_NEAR(crossing.points[0].x, std::sqrt(2.0) * 50, 1e-9);
  EXPECT_EQ(crossing.points[0].y, 0);
  const BandCandidates along = band(on_axis);
  // A stroke on the axis has no single crossing and is answered by a span alone.
  EXPECT_TRUE(along.points.empty());
  ASSERT_EQ(along.spans.size(), 1u);
  EXPECT_EQ(along.spans[0].dz, 0);
  const BandCandidates parallel = band(beside);
  ASSERT_EQ(parallel.spans.size(), 1u);
  EXPECT_NEAR(parallel.spans[0].dz, 0.3, 1e-9);
  // 0.3 beside the axis is over the tolerance of 0.1 but within the half-width of 1.9, so in
  // addition to the span there is one point, flagged as off the axis.
  ASSERT_EQ(parallel.points.size(), 1u);
  EXPECT_TRUE(has_flag(parallel.points[0], kOffAxis));
  EXPECT_NEAR(parallel.points[0].x, std::sqrt(2.0) * 20, 1e-9);  // its first valid sample
  // A band of negative half-width finds nothing.
  EXPECT_TRUE(member_band_candidates(lines_to_member_frame(across, frame), moved, 0, -0.1, 0.1, validity, t.budget)
                  ->points.empty());
  // Marks replace `terminal`.
  EXPECT_EQ(json_of(mark_overhang(testing::points(R"([{"x": 1, "y": 2, "terminal": true, "k": 3}])"))),
            R"([{"x":1.0,"y":2.0,"k":3,"overhang":true,"terminal":false}])");
}

// The members mode through the rail command's reader.
std::string members_mode(const json& request) {
  // The prefix tells errors of the JSON reader from those of the checks that run afterwards.
  const auto read = models::read_value<MembersRequest>(request.dump());
  if (!read) return "reader: " + read.error();
  std::atomic<bool> stop{false};
  FrameWorkBudget budget(stop);
  return testing::outcome(run_member_candidates(*read, budget));
}

TEST(MemberCandidatesMode, ChecksInTheirOrder) {
  json valid = base_request();
  valid["items"].push_back(item({ring_json(box(30, -20, 70, 20))}, {straight_line({{50, 10}, {50, -10}})},
                                {member({0, 0}, {100, 0}, 2.5, pins_at({0, 50}))}));
  // The unchanged request must succeed first; only then does a failure below come from the one
  // change its case makes.
  ASSERT_EQ(members_mode(valid).substr(0, 2), "[{");
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"rows equal", [](json& r) { r["rows"] = {100, 100}; }, "Invalid member candidate request"},
      {"diameter", [](json& r) { r["diameter"] = 0.4; }, "Invalid member candidate request"},
      {"profile", [](json& r) { r["profile"] = 0.9; }, "Invalid member candidate request"},
      {"step", [](json& r) { r["step"] = 4.9; }, "Invalid member candidate request"},
      {"minimum", [](json& r) { r["minimum"] = 1000.5; }, "Invalid member candidate request"},
      {"empty shape", [](json& r) { r["shape"] = json::array(); }, "Invalid member polygons"},
      {"two-point bar", [](json& r) { r["bars"] = {{{0, 0}, {1, 1}}}; }, "Invalid member polygons"},
      {"103 connections",
       [](json& r) {
         // One connection is already there, so 102 more make 103.
         for (int i = 0; i < 102; ++i) r["items"][0]["connections"].push_back(member({0, 0}, {100, 0}, 2.5));
       },
       "Invalid member candidate item"},
      {"empty line", [](json& r) { r["items"][0]["lines"][0]["points"] = json::array(); }, "Invalid member candidate line"},
      {"kind l", [](json& r) { r["items"][0]["lines"][0]["segments"][0]["kind"] = "l"; }, "Invalid member candidate segment"},
      {"kind LL", [](json& r) { r["items"][0]["lines"][0]["segments"][0]["kind"] = "LL"; }, "Invalid member candidate segment"},
      {"member poly", [](json& r) { r["items"][0]["connections"][0]["poly"] = {{0, 0}, {1, 0}}; }, "Invalid member polygons"},
      {"member end", [](json& r) { r["items"][0]["connections"][0]["a"] = {1e10, 0}; }, "Invalid member candidate pins"},
      {"second pin at 0", [](json& r) { r["items"][0]["connections"][0]["pins"] = pins_at({0, 0}); },
       "Invalid member candidate pin"},
      {"pin past the end", [](json& r) { r["items"][0]["connections"][0]["pins"] = pins_at({100.0001}); },
       "Invalid member candidate pin"},
      {"pin with terminal", [](json& r) { r["items"][0]["connections"][0]["pins"][0]["terminal"] = true; },
       "Invalid member candidate pin"},
      {"pin without offAxis", [](json& r) { r["items"][0]["connections"][0]["pins"][0].erase("offAxis"); },
       "Invalid member candidate pin"},
      {"position as text", [](json& r) { r["items"][0]["connections"][0]["pins"][0]["axisPositionMm"] = "0"; },
       "Invalid member candidate pin"},
      {"undeclared key", [](json& r) { r["width"] = 40; },
       "reader: unknown field `width`, expected one of `items`, `shape`, `bars`, `rows`, `profile`, `diameter`, "
       "`edge`, `frameEdge`, `step`, `minimum`, `features`"},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so no change carries over to the next.
    json request = valid;
    c.change(request);
    EXPECT_EQ(members_mode(request), c.expected) << c.what;
  }
  // The first pin of a member may stand at 0, and the last at the member's end.
  json ends = valid;
  ends["items"][0]["connections"][0]["pins"] = pins_at({0, 100});
  EXPECT_EQ(members_mode(ends).substr(0, 2), "[{");
}

TEST(MemberCandidatesMode, TheInputCountIsSharedOverTheRequest) {
  std::atomic<bool> stop{false};
  FrameWorkBudget budget(stop);
  MembersRequest request = request_of(base_request());
  // Shape and bars are counted together: 499,999 + 3 = 500,002 points are refused, although
  // neither list alone is that long, while 499,997 + 3 = 500,000 below are accepted.
  request.shape = {Ring(499'999, Point{0, 0})};
  request.bars = {box(0, 0, 1, 1)};
  // Leaves a triangle, still a valid polygon, where two points would be refused with the same
  // message for another reason.
  request.bars[0].pop_back();
  EXPECT_EQ(testing::outcome(run_member_candidates(request, budget)), "Invalid member polygons");
  request.shape[0].resize(499'997);
  // The request has no items, so passing the checks shows as an empty list.
  EXPECT_EQ(testing::outcome(run_member_candidates(request, budget)), "[]");
}

TEST(MemberCandidatesMode, FeaturesOnlyWhenAskedFor) {
  json request = base_request();
  request["items"].push_back(item({ring_json(box(30, -20, 70, 20))}, {straight_line({{50, 10}, {50, -10}})},
                                  {member({0, 0}, {100, 0}, 2.5)}));
  EXPECT_EQ(members_mode(request),
            R"([{"connections":[{"points":[{"x":50.0,"y":0.0,"terminal":true}],"extra":[]}],)"
            R"("overhangs":{"points":[],"extra":[]}}])");
  // Once asked for, the key is written even when its list is empty; without the request key it is
  // left out of the answer altogether.
  request["features"] = true;
  EXPECT_EQ(members_mode(request),
            R"([{"connections":[{"points":[{"x":50.0,"y":0.0,"terminal":true}],"extra":[]}],)"
            R"("overhangs":{"points":[],"extra":[]},"features":[]}])");
  request["features"] = false;
  request["items"] = json::array();
  EXPECT_EQ(members_mode(request), "[]");
}

}  // namespace
}  // namespace brennholt::frames
