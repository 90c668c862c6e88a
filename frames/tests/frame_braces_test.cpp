/*
 * Runs the brace planner on JSON requests and compares its answers. A test takes the valid request
 * from frame_request, changes a few keys and passes it through braces_answer, which reads it, runs
 * it and gives back the answer or the error as text; plan() parses that text. The mode decides the
 * answer's form: a list of braces for "plan", one brace or null for "add", a list of owner numbers
 * for "owners". Some tests call the steps beneath directly, for the hidden fraction, the stroke
 * lines and the ids.
 */
#include "frames/frame_braces.hpp"

#include <gtest/gtest.h>

#include "frames/brace_plan.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using nlohmann::json;
using testing::box;

json ring_json(const Ring& ring) {
  json out = json::array();
  for (const Point& p : ring) out.push_back({{"x", p.x}, {"y", p.y}});
  return out;
}

// A rectangular letter [x0, x1] × [y0, y1].
json letter(std::int64_t owner, double x0, double y0, double x1, double y1, json vertical_xs = json::array()) {
  // The box holds an origin and a size, while polys is a list with one ring of corners. A test
  // that replaces polys has to keep the two in agreement itself.
  return {{"owner", owner},
          {"box", {{"x", x0}, {"y", y0}, {"width", x1 - x0}, {"height", y1 - y0}}},
          {"polys", {ring_json(box(x0, y0, x1, y1))}},
          {"lines", json::array()},
          {"verticalXs", std::move(vertical_xs)}};
}

// Rails at y 0 and 1000, 3000 mm long, 40 mm profile, side posts at 20 and 2980; holes Ø4
// with 2 mm edge every 100 mm; braces every 1000 mm, supports above a 500 mm clear gap.
json frame_request(std::string mode = "plan") {
  // The clear gap between the rails is 1000 − 40 = 960 mm, so letter supports are on at a
  // braceGapMm of 500; tests set 2000 to turn them off. There is no "manual" key, so structural
  // braces are planned, and no "id".
  return {{"mode", mode},
          {"shape",
           {{"rows", {0, 1000}},
            {"width", 40},
            {"railEnds", {{{"left", 0}, {"right", 3000}}, {{"left", 0}, {"right", 3000}}}},
            {"bounds", {{"x", 0}, {"y", 0}, {"width", 3000}, {"height", 1000}}},
            {"connections", {{{{"x", 20}, {"y", 0}}, {{"x", 20}, {"y", 1000}}},
                             {{{"x", 2980}, {"y", 0}}, {{"x", 2980}, {"y", 1000}}}}},
            {"connectionIds", {"side-left", "side-right"}}}},
          {"parts", json::array()},
          {"settings", {{"diameterMm", 4}, {"edgeMm", 2}, {"stepMm", 100}}},
          {"frame",
           {{"profileMm", 40},
            {"edgeMm", 3},
            {"minSupportMm", 0},
            {"braceStepMm", 1000},
            {"braceGapMm", 500},
            {"suppressedOwners", json::array()}}}};
}

// Errors of the reader get a prefix, so a request of the wrong form can be told from one the
// planner itself refuses. The stop flag is never set.
std::string braces_answer(const json& request) {
  const auto read = models::read_value<braces::Request>(request.dump());
  if (!read) return "reader: " + read.error();
  std::atomic<bool> stop{false};
  return testing::outcome(run_frame_braces(*read, stop));
}

// An error text is not JSON, so it is recorded as a failure together with the text. The test still
// goes on, with a discarded value.
json plan(const json& request) {
  const std::string answer = braces_answer(request);
  auto parsed = json::parse(answer, nullptr, false);
  if (parsed.is_discarded()) ADD_FAILURE() << answer;
  return parsed;
}

// A brace without an id gives an empty string, so the list keeps one entry per brace.
std::vector<std::string> ids(const json& braces) {
  std::vector<std::string> found;
  for (const json& brace : braces) found.push_back(brace.value("id", ""));
  return found;
}

TEST(FrameBraces, RequestChecks) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string expected;
  };
  // Each case changes the valid request in one respect, so the expected answer can be put down to
  // that change.
  const std::vector<Case> cases = {
      {"unknown mode", [](json& r) { r["mode"] = "remove"; }, "Invalid frame brace input"},
      {"equal rows", [](json& r) { r["shape"]["rows"] = {500, 500}; }, "Invalid frame brace input"},
      {"ids short of connections",
       [](json& r) {
         // Three connections but only two ids are added: five connections against four ids.
         for (int i = 0; i < 3; ++i) {
           r["shape"]["connections"].push_back({{{"x", 1000}, {"y", 0}}, {{"x", 1000}, {"y", 1000}}});
           if (i < 2) r["shape"]["connectionIds"].push_back("b" + std::to_string(i));
         }
       },
       "Invalid frame brace input"},
      {"rail shorter than the profile", [](json& r) { r["shape"]["railEnds"][1] = {{"left", 0}, {"right", 39}}; },
       "Invalid frame brace input"},
      {"brace beyond 1e9", [](json& r) { r["shape"]["braces"] = {{{"topX", 2e9}, {"bottomX", 0}}}; },
       "Invalid frame brace input"},
      {"two-point ring", [](json& r) { r["parts"] = {letter(1, 0, 0, 10, 10)}; r["parts"][0]["polys"][0].erase(0); r["parts"][0]["polys"][0].erase(0); },
       "Invalid frame brace input"},
      {"zero brace step", [](json& r) { r["frame"]["braceStepMm"] = 0; }, "Invalid frame brace input"},
      {"zero diameter", [](json& r) { r["settings"]["diameterMm"] = 0; }, "Invalid frame brace input"},
      {"101.5 bays without manual", [](json& r) { r["shape"]["bounds"]["width"] = 101'500; }, "Invalid frame brace input"},
      {"101.5 bays with manual",
       [](json& r) {
         // 101,500 / 1000 = 101.5 bays. The width is refused only when structural braces have to
         // be planned; a manual list, even an empty one, passes, and so does adding a single
         // brace.
         r["shape"]["bounds"]["width"] = 101'500;
         r["manual"] = json::array();
       },
       "[]"},
      {"101.5 bays, adding", [](json& r) { r["shape"]["bounds"]["width"] = 101'500; r["mode"] = "add"; },
       R"({"topX":1500.0,"bottomX":1500.0,"hiddenFraction":0.0})"},
      {"undeclared frame key", [](json& r) { r["frame"]["width"] = 1; },
       "reader: unknown field `width`, expected one of `profileMm`, `edgeMm`, `minSupportMm`, `braceStepMm`, "
       "`braceGapMm`, `suppressedOwners`"},
  };
  for (const Case& c : cases) {
    json request = frame_request();
    c.change(request);
    EXPECT_EQ(braces_answer(request), c.expected) << c.what;
  }
}

TEST(FrameBraces, OwnersAreTheLettersTheNamedMemberHolds) {
  json request = frame_request("owners");
  request["parts"] = {letter(3, 0, 0, 100, 1000), letter(4, 900, 0, 1100, 1000), letter(5, 950, 100, 1050, 900)};
  request["shape"]["connections"].push_back({{{"x", 1000}, {"y", 0}}, {{"x", 1000}, {"y", 1000}}});
  // A second member with the same id, at x 50 behind letter 3. The answer for "b" stays [4,5], so
  // the first member of that id is the one looked up.
  request["shape"]["connections"].push_back({{{"x", 50}, {"y", 0}}, {{"x", 50}, {"y", 1000}}});
  request["shape"]["connectionIds"].push_back("b");
  request["shape"]["connectionIds"].push_back("b");
  struct Case {
    json id;
    std::string expected;
  };
  const Case cases[] = {{"b", "[4,5]"}, {"side-left", "[3]"}, {"nothing", "[]"}, {nullptr, "[]"}};
  for (const Case& c : cases) {
    request["id"] = c.id;
    EXPECT_EQ(braces_answer(request), c.expected) << c.id;
    json blind = request;
    // Without hole settings no letter counts as held, whichever member is named.
    blind["settings"] = nullptr;
    EXPECT_EQ(braces_answer(blind), "[]") << c.id;
  }
}

TEST(FrameBraces, LettersOfFiftyThousandVerticesArePlannedWithinTheBudget) {
  // Three letters whose outlines carry 50,000 vertices each plan the same braces as the same
  // letters with four vertices; every test visiting every edge would run out of work.
  const Ring outlines[] = {box(401.3, 100, 703.7, 900), box(1302.1, 100, 1598.9, 900), box(2201.7, 100, 2499.3, 900)};
  json plain = frame_request();
  json dense = frame_request();
  for (std::size_t i = 0; i < std::size(outlines); ++i) {
    const Ring& o = outlines[i];
    json part = letter(static_cast<std::int64_t>(i + 1), o[0].x, o[0].y, o[2].x, o[2].y);
    plain["parts"].push_back(part);
    // Each of the four edges is split into 12,500 parts, which leaves the outline's shape as it
    // was.
    part["polys"] = {ring_json(testing::densified(o, 12'500))};
    dense["parts"].push_back(part);
  }
  ASSERT_EQ(dense["parts"][0]["polys"][0].size(), 50'000u);
  // The plain answer is pinned first; otherwise the comparison below would also hold for two equal
  // error texts.
  EXPECT_EQ(ids(plan(plain)), (std::vector<std::string>{"auto-1", "auto-2", "letter-1"}));
  EXPECT_EQ(braces_answer(dense), braces_answer(plain));
}

TEST(FrameBraces, HiddenFractionOfABraceBehindLetters) {
  json request = frame_request();
  request["parts"] = {letter(1, 400, -100, 600, 1100), letter(2, 1000, 500, 1200, 1100)};
  const auto read = testing::read_json<braces::Request>(request.dump());
  testing::TestBudget t;
  const auto letters = index_brace_letters(read.parts);
  // The expected values fit 72 samples: 24 heights, 0.04 to 0.96 of the way down, times three
  // offsets across the brace. At x 1100 the 12 heights past y 500 lie behind letter 2, 12 × 3 =
  // 36. At x 590 two of the three offsets stay within letter 1, which ends at 600: 24 × 2 = 48.
  auto hidden = [&](BraceAxis brace) { return brace_hidden_fraction(brace, letters, read, t.budget).value(); };
  EXPECT_EQ(hidden({2000, 2000}), 0);
  EXPECT_EQ(hidden({500, 500}), 1);
  EXPECT_EQ(hidden({1100, 1100}), 36.0 / 72);  // the fractions 0.52 … 0.96
  EXPECT_EQ(hidden({590, 590}), 48.0 / 72);    // the offset +w/2 leaves the letter
}

TEST(FrameBraces, AnAddedBraceKeepsClearOfTheBracesAndFitsBetweenTheRails) {
  json request = frame_request("add");
  // Adding a brace works without hole settings.
  request["settings"] = nullptr;
  request["parts"] = {letter(1, 1400, -100, 1700, 1100)};
  request["shape"]["braces"] = {{{"topX", 1550}, {"bottomX", 1550}, {"id", "b"}}};
  request["shape"]["connections"].push_back({{{"x", 1550}, {"y", 0}}, {{"x", 1550}, {"y", 1000}}});
  request["shape"]["connectionIds"].push_back("b");
  request["id"] = "b";
  const json added = plan(request);
  ASSERT_TRUE(added.is_object()) << added;
  // 80 is two profiles of 40. The brace named by the request's id still counts as an obstacle.
  // With 20 mm on each side of the axis, a brace hidden by the letter at 1400 to 1700 can stand at
  // 1420 to 1470 or 1630 to 1680.
  EXPECT_GE(std::fabs(added["topX"].get<double>() - 1550), 80);
  EXPECT_EQ(added["topX"], added["bottomX"]);
  EXPECT_FALSE(added.contains("id"));
  EXPECT_EQ(added["hiddenFraction"], 1) << added;
  // Rails too short for a brace a profile from both ends.
  request["shape"]["railEnds"] = {{{"left", 0}, {"right", 79}}, {{"left", 0}, {"right", 3000}}};
  // A profile kept free at both ends needs 40 + 40 = 80 mm and the rail has 79. It is long enough
  // for the request check, which compares with a single profile, so the answer is null and not an
  // error.
  EXPECT_EQ(braces_answer(request), "null");
}

TEST(FrameBraces, StructuralBracesOnePerBay) {
  // One letter behind the whole frame: every brace is hidden and holds it.
  struct Case {
    double width;
    std::vector<std::string> ids;
  };
  // The number of bays comes from the bounds' width over the step of 1000: one bay needs no brace,
  // 2.5 are rounded up to three and need two. The rails stay 3000 long in both cases.
  const Case cases[] = {{1000, {}}, {2500, {"auto-1", "auto-2"}}};
  for (const Case& c : cases) {
    json request = frame_request();
    request["frame"]["braceGapMm"] = 2000;
    request["shape"]["bounds"]["width"] = c.width;
    request["parts"] = {letter(1, -100, -100, 3100, 1100)};
    const json answer = plan(request);
    EXPECT_EQ(ids(answer), c.ids) << answer;
    if (c.ids.size() != 2) continue;
    EXPECT_EQ(answer[0]["structural"], true);
    EXPECT_EQ(answer[0]["owner"], 1);
    // Three bays between the side posts: near 1000 and 2000.
    EXPECT_NEAR(answer[0]["topX"].get<double>(), 1000, 30) << answer;
    // Thirds of the 2960 mm between the posts fall at 1006.7 and 1993.3, inside the tolerance of
    // 30 around the round numbers.
    EXPECT_NEAR(answer[1]["topX"].get<double>(), 2000, 30) << answer;
  }
}

TEST(FrameBraces, APoolOfMoreThan512BracesFallsBackToTheVerticalSearch) {
  // Three bays between the posts at 20 and 2980: the pool holds the grid of 101 positions
  // from 100 to 2900 (28 apart), the two ideal positions and the letter's centre (on the
  // grid), and the letter's vertical strokes, 5.6 apart and at least 2.8 from the others.
  for (int strokes : {409, 410}) {
    // Grid and ideal positions make 101 + 2 = 103 braces, so 409 strokes fill the pool to exactly
    // 512 and 410 exceed it by one.
    json xs = json::array();
    for (int i = 0; i < strokes; ++i) xs.push_back(102.8 + 5.6 * i);
    json request = frame_request();
    request["frame"]["braceGapMm"] = 2000;
    request["shape"]["bounds"]["width"] = 2500;
    request["parts"] = {letter(1, -100, -100, 3100, 1100, xs)};
    const json answer = plan(request);
    // Both ways of placing give the same ids; only the "structural" key below tells them apart.
    EXPECT_EQ(ids(answer), (std::vector<std::string>{"auto-1", "auto-2"})) << strokes;
    // 512 braces: chosen by the spacing programme; 513: placed by the vertical search.
    EXPECT_EQ(answer[0].contains("structural"), strokes == 409) << answer;
  }
}

TEST(FrameBraces, ManualBracesAndLetterSupports) {
  json request = frame_request();
  // Two letters of owner 7 floating between the rails: no member holds them.
  request["parts"] = {letter(7, 1000, 300, 1100, 700), letter(7, 2000, 300, 2100, 700)};
  // An empty manual list switches the structural braces off, so the answer holds letter supports
  // only.
  request["manual"] = json::array();
  json answer = plan(request);
  EXPECT_EQ(ids(answer), (std::vector<std::string>{"letter-7", "letter-7-2"})) << answer;
  EXPECT_EQ(answer[0]["owner"], 7);
  // 1020 to 1080 is the letter's 1000 to 1100 less half a profile on each side, so the support
  // does not stick out.
  EXPECT_GE(answer[0]["topX"].get<double>(), 1020);
  EXPECT_LE(answer[0]["topX"].get<double>(), 1080);
  // The gap just at the threshold: no supports. Suppressed owners get none either.
  json at_threshold = request;
  // 960 is the clear gap itself; a support needs a gap above the threshold, not equal to it.
  at_threshold["frame"]["braceGapMm"] = 960;
  EXPECT_EQ(plan(at_threshold), json::array());
  json suppressed = request;
  suppressed["frame"]["suppressedOwners"] = {7};
  EXPECT_EQ(plan(suppressed), json::array());
  // A manual brace past the rail's end comes back on it, with an id of its index.
  request["frame"]["braceGapMm"] = 2000;
  request["manual"] = {{{"topX", 5000}, {"bottomX", 2900}, {"note", "kept"}}, {{"topX", 1050}, {"bottomX", 1050}, {"id", "m"}}};
  answer = plan(request);
  ASSERT_EQ(answer.size(), 2u) << answer;
  // 2980 is the rail's end at 3000 less half a profile. Keys the planner does not know, such as
  // "note", are handed back.
  EXPECT_EQ(answer[0], json::parse(R"({"topX":2980.0,"bottomX":2900.0,"hiddenFraction":0.0,"id":"extra-0","note":"kept"})"));
  EXPECT_EQ(answer[1]["id"], "m");
  EXPECT_GT(answer[1]["hiddenFraction"].get<double>(), 0);
  // A hundred braces and one support more: too many.
  request["frame"]["braceGapMm"] = 500;
  request["manual"] = json::array();
  for (int i = 0; i < 100; ++i) request["manual"].push_back({{"topX", 2900}, {"bottomX", 2900}});
  EXPECT_EQ(braces_answer(request), "Забагато перемичок (максимум 100).");
  // With two taken away, 98 manual braces and the two supports of owner 7 make exactly 100, which
  // is still accepted. Manual braces on the same axis are not merged.
  request["manual"].erase(0);
  request["manual"].erase(0);
  EXPECT_EQ(plan(request).size(), 100u);
}

TEST(FrameBraces, StrokesAreTrackedAcrossTheScanLevels) {
  // A letter along a slanted stroke from (500, 0) to (2000, 1000): a vertical support holds it
  // but follows the stroke at one scan level only, so the stroke gets a brace of its own.
  json request = frame_request();
  request["manual"] = json::array();
  json slanted = letter(2, 375, -50, 2125, 1050);
  // The box still fits this outline. It runs 1.5 mm sideways per millimetre of height and is 100
  // mm wide: 450 to 550 at y 0 and 1950 to 2050 at y 1000, with the stroke in the middle.
  slanted["polys"] = {ring_json({{375, -50}, {475, -50}, {2125, 1050}, {2025, 1050}})};
  slanted["lines"] = {{{{"x", 500}, {"y", 0}}, {{"x", 2000}, {"y", 1000}}}};
  request["parts"] = {slanted};
  const json answer = plan(request);
  ASSERT_EQ(ids(answer), (std::vector<std::string>{"letter-2", "stroke-2-0"})) << answer;
  EXPECT_EQ(answer[0]["topX"], answer[0]["bottomX"]);
  EXPECT_EQ(answer[1]["strokeSupport"], true);
  EXPECT_NEAR(answer[1]["topX"].get<double>(), 500, 1e-6);
  EXPECT_NEAR(answer[1]["bottomX"].get<double>(), 2000, 1e-6);
  EXPECT_EQ(answer[1]["cost"], 0.0);
  EXPECT_EQ(answer[1]["hiddenFraction"], 1.0);

  // The first track has nine levels, 0.095 apart, and moves 1 mm per level. The second has just
  // two, too few for a line.
  const std::vector<StrokeTrack> tracks{
      {{0.12, 10}, {0.215, 11}, {0.31, 12}, {0.405, 13}, {0.5, 14}, {0.595, 15}, {0.69, 16}, {0.785, 17}, {0.88, 18}},
      {{0.12, 10}, {0.215, 11}}};
  const auto lines = fit_stroke_lines(tracks);
  ASSERT_EQ(lines.size(), 1u);
  // The line is carried on past the outermost levels to the rails: from 10 at level 0.12 back to
  // level 0 gives about 8.74, and the full height adds 1 / 0.095, about 10.53.
  EXPECT_NEAR(lines[0].axis.top_x, 10 - 0.12 / 0.095, 1e-9);
  EXPECT_NEAR(lines[0].axis.bottom_x - lines[0].axis.top_x, 1 / 0.095, 1e-9);
}

TEST(FrameBraces, UniqueBraceIds) {
  // The third brace has no id at all and must not disturb the search for a free one.
  std::vector<braces::Brace> answer(3);
  answer[0].other_keys["id"] = "letter-7";
  answer[1].other_keys["id"] = "letter-7-2";
  EXPECT_EQ(unique_brace_id("letter-7", answer), "letter-7-3");
  EXPECT_EQ(unique_brace_id("letter-8", answer), "letter-8");
}

}  // namespace
}  // namespace brennholt::frames
