/*
 * Checks how the pattern records are read from JSON and written back. Tables pair the outcome of a
 * read, either ok or an error message, with the exact text expected, so the wording of errors is
 * part of what is held fixed. After a table, some accepted texts are read again to check the
 * values and the defaults of absent fields. The writing tests compare whole texts or their
 * endings, which fixes key order, number form and the choice between a null and a missing key.
 */
#include "records/pattern_records.hpp"

#include <gtest/gtest.h>

#include "records/raster_service_records.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Left without its closing brace so that a case can add fields before closing it. The two vectors
// use both spellings of a point, an array and an object.
const std::string kFit = R"({"partW": 10, "partH": 20, "familyCount": 3, "sheetW": 1000, "sheetH": 500,)"
                         R"( "v1": [3, 0], "v2": {"x": 0, "y": 4}, "basis": [[0, 0, 90, 10, 20, null]])";
// One entry is positional and the other keyed; both must read as the same record type.
const std::string kTrig = R"([[1, 0, 1, 0], {"c": 0, "s": 1, "cc": 0, "ss": -1}])";
// Also left open, because the required debug field is absent here and each case has to supply it
// or show the error.
const std::string kAngle = R"({"w": 2, "h": 2, "mask": [0, 1, 1, 255], "gapPx": 1, "area": 3, "relAngles": [0, 90],)"
                           R"( "resMm": 0.5, "windowPx": 12.5, "baselineTile": 1, "maxPairs": 36, "freeGrowth": false,)"
                           R"( "trig": )" + kTrig;

// Covers defaults, nulls and the positional form. Of the 12 fields in the fit request the last
// four may be left off, so arrays of 8 and 10 elements pass and one of 7 fails.
TEST(PatternRecords, FitLayoutAndRefit) {
  // Absent and null are different things: phases may be missing but not null, whereas phaseGrid
  // accepts null. The same split shows in Variant, between solid and rawRaster. Where a case
  // repeats a key, as with the second v1, the repeated value is still read, and the error comes
  // from its contents.
  const Case cases[] = {
      {read_outcome<pattern_fit::Request>(kFit + "}"), "ok"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phases": null})"), "invalid type: null, expected a sequence"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phases": [[1, 2], [3]]})"),
       "invalid length 1, expected an array of length 2"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phaseCenter": [1, 2, 3]})"),
       "invalid length 3, expected fewer elements in array"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phaseGrid": null, "refinementBase": [1, 2, 3.5, 4]})"), "ok"},
      {read_outcome<pattern_fit::Request>(R"([10, 20, 3, 1000, 500, [3, 0], [0, 4], [[0, 0, 90, 10, 20, null]]])"), "ok"},
      {read_outcome<pattern_fit::Request>(R"([10, 20, 3, 1000, 500, [3, 0], [0, 4], [[0, 0, 90, 10, 20, null]], [], 4])"),
       "ok"},
      {read_outcome<pattern_fit::Request>(R"([10, 20, 3, 1000, 500, [3, 0], [0, 4]])"),
       "invalid length 7, expected struct Request with 12 elements"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "v1": {"x": 1, "y": 2, "z": 3}})"),
       "unknown field `z`, expected `x` or `y`"},
      {read_outcome<pattern_fit::Basis>("[0, 0, 0, 1, 1, [1, 2, 3]]"), "invalid length 3, expected an array of length 4"},
      {read_outcome<pattern_fit::Basis>("[0, 0, 0, 1, 1]"), "invalid length 5, expected struct Basis with 6 elements"},
      {read_outcome<pattern_layout::Request>(R"({"fit": "x", "angle": 0})"), "invalid type: string \"x\", expected struct Request"},
      {read_outcome<pattern_layout::Request>(R"({"fit": )" + kFit + R"(}, "angle": 0})"), "ok"},
      {read_outcome<pattern_refit::Request>(
           R"({"rawV1": [1, 0], "rawV2": [0, 1], "basis": [[0, 0, 1]], "variants": [[1, 1, 0, 0, 0]]})"),
       "ok"},
      {read_outcome<pattern_refit::Request>(R"({"rawV1": [1, 0], "rawV2": [0, 1], "basis": [[0, 0, -1]], "variants": []})"),
       "invalid value: integer `-1`, expected usize"},
      {read_outcome<pattern::Variant>(R"({"w": 1, "h": 1, "x": 0, "y": 0, "pad": 0, "rawRaster": null})"), "ok"},
      {read_outcome<pattern::Variant>(R"({"w": 1, "h": 1, "x": 0, "y": 0, "pad": 0, "solid": null})"),
       "invalid type: null, expected a sequence"},
      {read_outcome<pattern::Variant>("[1, 1, 0, 0]"), "invalid length 4, expected struct Variant with 8 elements"},
      {read_outcome<pattern::Variant>("[1, 1, 0, 0, 0, [2, 1, [[[0, 1]]]]]"), "ok"},
      {read_outcome<pattern::Variant>("7"), "invalid type: integer `7`, expected struct Variant"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // Reads the smallest accepted request again, since an ok outcome says nothing about the values
  // that absent fields take.
  auto fit = read_record<pattern_fit::Request>(kFit + "}").value();
  EXPECT_TRUE(fit.phases.empty());
  EXPECT_FALSE(fit.phase_grid || fit.phase_center || fit.refinement_base);
  EXPECT_EQ(fit.v1, (StrictPoint{3, 0}));
  // The layout request nests the whole fit request under its own key, and its variants default to
  // an empty list.
  EXPECT_TRUE(read_record<pattern_layout::Request>(R"({"fit": )" + kFit + R"(}, "angle": 0})").value().variants.empty());
  auto variant = read_record<pattern::Variant>("[1, 1, 0, 0, 0, [2, 1, [[[0, 1]]]]]").value();
  // The raster's third element is a list of rows, each a list of runs, so [[[0, 1]]] is one row
  // holding the single run from 0 to 1.
  EXPECT_EQ(variant.raw_raster->runs.row(0)[0], (models::Run{0, 1}));
}

// Covers the search requests and the policy request, whose mode is an enum and whose list holds
// free-form JSON.
TEST(PatternRecords, SearchesAndPolicy) {
  const std::string wide = R"([{"angle": 0, "dx": 1, "dy": 2, "dcx": 0, "dcy": 0, "density": 1, "inter": 0, "pre": 1}])";
  // Integer fields go by how the number is spelled, not by its value: 1.0 is refused for a mask
  // byte just as 4.5 is for a count. The two pipeline rows both have 14 elements; the second fails
  // because its sixth element is a list where a usize is due, so positional order matters and not
  // only length.
  const Case cases[] = {
      {read_outcome<pattern_angle::Request>(kAngle + R"(, "debug": false})"), "ok"},
      {read_outcome<pattern_angle::Request>(kAngle + "}"), "missing field `debug`"},
      {read_outcome<pattern_angle::Request>(kAngle + R"(, "debug": false, "mask": [256]})"),
       "invalid value: integer `256`, expected u8"},
      {read_outcome<pattern_angle::Request>(kAngle + R"(, "debug": false, "mask": [1.0]})"),
       "invalid type: floating point `1.0`, expected u8"},
      {read_outcome<pattern_angle::Request>(kAngle + R"(, "debug": false, "trig": [[1, 0, 1]]})"),
       "invalid length 3, expected struct Trig with 4 elements"},
      {read_outcome<pattern_staged::Request>(R"({"w": 1, "h": 1, "mask": [1], "gapPx": 0, "area": 1, "wide": )" +
                                             wide + R"(, "baselineTile": 1, "trig": []})"),
       "ok"},
      {read_outcome<pattern_growth::Request>(R"([1, 1, [1], 0, 1, 4, [[1, 2, 90]], []])"), "ok"},
      {read_outcome<pattern_growth::Request>(R"([1, 1, [1], 0, 1, 4.5, [], []])"),
       "invalid type: floating point `4.5`, expected usize"},
      {read_outcome<pattern_basis::Request>(R"([1, 1, [1], 0, 1, [[0, 0, 0]], 0, 1, 1, 12.5, 0.5, true, false])"), "ok"},
      {read_outcome<pattern_pipeline::Request>(R"([1, 1, [1], 1, 0, 36, 4, 0.5, [0], true, 10, [], false, null])"), "ok"},
      {read_outcome<pattern_pipeline::Request>(R"([1, 1, [1], 0, 1, [0], 0.5, 36, 4, true, [], 10, false, null])"),
       "invalid type: sequence, expected usize"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "final", "list": []})"), "ok"},
      {read_outcome<pattern_policy::Request>(R"({"mode": {"final": null}, "list": [1, {"a": null}], "limit": 3})"),
       "ok"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "final", "list": [], "limit": null})"),
       "invalid type: null, expected usize"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "final", "list": [], "limit": -1})"),
       "invalid value: integer `-1`, expected usize"},
      {read_outcome<pattern_policy::Request>(R"(["final"])"),
       "invalid length 1, expected struct Request with 4 elements"},
      {read_outcome<pattern_policy::Request>(R"(["final", [], 2])"), "ok"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "merge", "list": []})"),
       "unknown variant `merge`, expected one of `pair_pool`, `angle_local`, `angle_portfolio`, `continuation`, "
       "`merge_angle`, `final`, `preferred`, `refit_pool`, `finite_portfolio`, `frame_choice`, `fit_winners`"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "final", "list": [], "count": 1})"),
       "unknown field `count`, expected one of `mode`, `list`, `limit`, `relAngles`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  auto angle = read_record<pattern_angle::Request>(kAngle + R"(, "debug": false})").value();
  // The top of the u8 range is kept; the table shows 256 being refused.
  EXPECT_EQ(angle.mask, (pattern::Mask{0, 1, 1, 255}));
  EXPECT_EQ(angle.window_px, 12.5);
  // The optional debug angle stays empty even though the required debug flag was given.
  EXPECT_FALSE(angle.debug_angle.has_value());
  // Index 1 is the keyed entry of kTrig, so this shows that the names landed in the right members.
  EXPECT_EQ(angle.trig.at(1).ss, -1.0);
  auto policy = read_record<pattern_policy::Request>(R"({"mode": {"final": null}, "list": [1, {"a": null}]})").value();
  // A mode without data may be written as a plain string or as an object with a null value; both
  // select the same enumerator.
  EXPECT_EQ(policy.mode, pattern_policy::Mode::final);
  // List items are kept as they came, including the inner null, and are not checked against a
  // record type.
  EXPECT_EQ(policy.list.at(1), nlohmann::json::parse(R"({"a": null})"));
  // An absent limit reads as 0, so after reading it cannot be told apart from an explicit 0. A
  // null limit is an error.
  EXPECT_EQ(policy.limit, 0u);
  EXPECT_TRUE(policy.rel_angles.empty());
}

// Open like the other bases. It names all six fields, so closing it gives a complete request and
// adding any further name gives an unknown-field error.
const std::string kLearn = R"({"w": 2, "h": 1, "mask": [1, 0], "gapPx": 0, "area": 1200, "maxPairs": 0)";
// The seed is left out on purpose: it is the one field that the cases vary between absent, null,
// array and object.
const std::string kRelative = R"({"w": 1, "h": 1, "mask": [1], "variantW": 1, "variantH": 1, "variantMask": [1],)"
                              R"( "angle": 90, "area": 1, "gapPx": 0, "radius": 0, "xyStep": 1, "loose": false,)"
                              R"( "limit": 24)";

// Both requests refuse short arrays, unlike the fit request: 5 of 6 and 13 of 14 elements fail. In
// the positional relative request a missing seed therefore needs a null to hold its place.
TEST(PatternRecords, LearnAndRelativeRequests) {
  // The area is a floating-point field and takes both 1200 and 1200.5, while the sizes and the gap
  // are usize and refuse even 40.0. A negative integer gives an invalid value, not an invalid
  // type, because its kind is right and only its range is wrong.
  const Case cases[] = {
      {read_outcome<pattern_learn::Request>(kLearn + "}"), "ok"},
      {read_outcome<pattern_learn::Request>(kLearn + R"(, "resMm": 0.5})"),
       "unknown field `resMm`, expected one of `w`, `h`, `mask`, `gapPx`, `area`, `maxPairs`"},
      {read_outcome<pattern_learn::Request>(R"({"w": 2, "h": 1, "mask": [1, 0], "gapPx": 0, "area": 1})"),
       "missing field `maxPairs`"},
      {read_outcome<pattern_learn::Request>(R"([2, 1, [1, 0], 0, 1200.5, 0])"), "ok"},
      {read_outcome<pattern_learn::Request>(R"([2, 1, [1, 0], 0, 1200])"),
       "invalid length 5, expected struct Request with 6 elements"},
      {read_outcome<pattern_learn::Request>(R"([2, 1, [1, 0], 0, 1200, 0, 1])"),
       "invalid length 7, expected fewer elements in array"},
      {read_outcome<pattern_learn::Request>(R"([40.0, 1, [1], 0, 1, 0])"), "invalid type: floating point `40.0`, expected usize"},
      {read_outcome<pattern_learn::Request>(R"([-40, 1, [1], 0, 1, 0])"), "invalid value: integer `-40`, expected usize"},
      {read_outcome<pattern_learn::Request>(R"([2, 1, [1, 0], 2.0, 1, 0])"), "invalid type: floating point `2.0`, expected usize"},
      {read_outcome<pattern_learn::Request>(R"([2, 1, [1, 256], 0, 1, 0])"), "invalid value: integer `256`, expected u8"},
      {read_outcome<pattern_relative::Request>(kRelative + "}"), "ok"},
      {read_outcome<pattern_relative::Request>(kRelative + R"(, "seed": null})"), "ok"},
      {read_outcome<pattern_relative::Request>(kRelative + R"(, "seed": [1.5, -2]})"), "ok"},
      {read_outcome<pattern_relative::Request>(kRelative + R"(, "seed": {"dcx": 1, "dcy": 2, "r": 3}})"),
       "unknown field `r`, expected `dcx` or `dcy`"},
      {read_outcome<pattern_relative::Request>(kRelative + R"(, "seed": [1]})"),
       "invalid length 1, expected struct Seed with 2 elements"},
      {read_outcome<pattern_relative::Request>(kRelative + R"(, "step": 1})"),
       "unknown field `step`, expected one of `w`, `h`, `mask`, `variantW`, `variantH`, `variantMask`, `angle`, "
       "`area`, `gapPx`, `seed`, `radius`, `xyStep`, `loose`, `limit`"},
      {read_outcome<pattern_relative::Request>(R"([1, 1, [1], 1, 1, [1], 90, 1, 0, null, 0, 1, false])"),
       "invalid length 13, expected struct Request with 14 elements"},
      {read_outcome<pattern_relative::Request>(R"([1, 1, [1], 1, 1, [1], 90, 1, 0, null, 0, 1, false, 24])"), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  auto learn = read_record<pattern_learn::Request>(R"([2, 1, [1, 0], 0, 1200.5, 0])").value();
  EXPECT_EQ(learn.area, 1200.5);
  EXPECT_EQ(learn.mask, (pattern::Mask{1, 0}));
  auto relative = read_record<pattern_relative::Request>(kRelative + R"(, "seed": [1.5, -2]})").value();
  // ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(relative.seed.has_value());
  EXPECT_EQ(relative.seed->dcy, -2.0);
  // A null seed is stored as no seed, not as a seed of zeros.
  EXPECT_FALSE(read_record<pattern_relative::Request>(kRelative + R"(, "seed": null})").value().seed.has_value());
}

// Readers of the text may depend on key order, so whole strings are compared, first for a default
// result and then for one with a pair and a pattern.
TEST(PatternRecords, LearnResultIsWrittenInDeclaredOrder) {
  pattern_learn::LearnResult result;
  // Empty lists and zero counters are written out, not omitted.
  EXPECT_EQ(write_record(result), R"({"pairs":[],"macroPatterns":[],"checks":0,"latticeTests":0,"rawPairs":0})");
  pattern::Pattern lattice;
  // In a pattern these vectors are written with the keys dx and dy, not the x and y of a point,
  // and as integers.
  lattice.v1 = {10, 0};
  lattice.v2 = {0, -10};
  lattice.density = 1;
  lattice.source = "SAFE GRID";
  // The writer derives nothing from these: tileDensity, tileDensityAvg and tileDensityMin stay 0.0
  // in the expected text because they were not set.
  lattice.tile_densities = {0.5, 0.25, 0.125};
  lattice.tile_boxes = {{{90, 30}}, {{80, 40}}, {{70, 50}}};
  // The values follow the written order: dx, dy, density, inter, pre, contact, score.
  result.pairs.push_back({1, 2, 0.5, 0, 0.5, 0.25, 0.545});
  result.macro_patterns.push_back(lattice);
  result.checks = 364;
  const std::string written = write_record(result);
  EXPECT_EQ(written,
            R"({"pairs":[{"dx":1,"dy":2,"density":0.5,"inter":0.0,"pre":0.5,"contact":0.25,"score":0.545}],)"
            R"("macroPatterns":[{"v1":{"dx":10,"dy":0},"v2":{"dx":0,"dy":-10},"density":1.0,"contact":0.0,)"
            R"("score":0.0,"baseScore":0.0,"cellArea":0.0,"source":"SAFE GRID","tileDensity":0.0,)"
            R"("tileDensityAvg":0.0,"tileDensityMin":0.0,"tileDensities":[0.5,0.25,0.125],)"
            R"("tileBoxes":[[90.0,30.0],[80.0,40.0],[70.0,50.0]]}],"checks":364,"latticeTests":0,"rawPairs":0})");
  // ordered_json keeps insertion order. A plain nlohmann::json sorts its keys and would begin with
  // baseScore instead of v1.
  const nlohmann::ordered_json value = pattern::pattern_to_value(lattice);
  EXPECT_EQ(value.begin().key(), "v1");
  // Parsing the written text into ordered_json and dumping both sides compares key order and
  // number form as well as values, so the two ways of producing a pattern cannot drift apart.
  EXPECT_EQ(value.dump(), nlohmann::ordered_json::parse(written)["macroPatterns"][0].dump());
}

// A pair the relative search writes reads back as the same pair, with or without its
// strict-mode measures.
TEST(PatternRecords, PairsReadBackAsWritten) {
  PatternPair strict{90, 3, -4, 1.5, -2, 0.75, 0.125, 0.7625, 0.5, 0.9};
  PatternPair loose = strict;
  // These two are the optional measures. Once reset, their keys vanish from the text instead of
  // being written as null.
  loose.contact.reset();
  loose.score.reset();
  EXPECT_EQ(write_json(loose),
            R"({"angle":90.0,"dx":3,"dy":-4,"dcx":1.5,"dcy":-2.0,"density":0.75,"inter":0.125,"pre":0.7625})");
  for (const PatternPair& pair : {strict, loose}) {
    auto back = read_record<PatternPair>(write_json(pair));
    // Stops before the dereferences below if the read failed. The message after the macro is
    // evaluated only on failure, so error() is not called on a good result.
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->pre, pair.pre);
    EXPECT_EQ(back->dy, pair.dy);
    // Compares the optionals themselves, so for the loose pair this checks that the measure is
    // still absent after reading.
    EXPECT_EQ(back->contact, pair.contact);
    EXPECT_EQ(back->score, pair.score);
  }
}

// The mode field selects which set of fields is allowed, wherever it stands in the object. With
// paths, the field parts is unknown even when it comes before the mode, so fields met early have
// to wait for the tag before they are judged.
TEST(PatternRecords, FamilyRequests) {
  // Mixes both spellings of a point within one list and leaves out the signature, which the loop
  // below expects to be empty.
  const std::string part = R"({"loops": [{"tag": "polygon", "points": [[0, 0], {"x": 1, "y": 2}]}], "w": 2, "h": 1,)"
                           R"( "count": 1, "mask": [1, 0], "areaMm2": 12.5})";
  // In the positional form the tag is the first element and the fields of the chosen mode follow.
  // A part is then seven elements starting with its signature, given as null here.
  const Case cases[] = {
      {read_outcome<pattern_family::Request>(R"({"mode": "paths", "upm": 1, "groups": [[{"tag": "path", "d": "M0 0"}], []]})"), "ok"},
      {read_outcome<pattern_family::Request>(R"({"upm": 1, "groups": [[{"tag": "path", "d": null}]], "mode": "paths"})"), "ok"},
      {read_outcome<pattern_family::Request>(R"({"mode": "paths", "upm": 1, "groups": [], "parts": []})"),
       "unknown field `parts`, expected `upm` or `groups`"},
      {read_outcome<pattern_family::Request>(R"({"upm": 1, "groups": [], "parts": [], "mode": "paths"})"),
       "unknown field `parts`, expected `upm` or `groups`"},
      {read_outcome<pattern_family::Request>(R"({"upm": 1, "groups": []})"), "missing field `mode`"},
      {read_outcome<pattern_family::Request>(R"({"mode": "shapes", "upm": 1})"),
       "unknown variant `shapes`, expected `paths` or `families`"},
      {read_outcome<pattern_family::Request>(R"({"mode": 3, "upm": 1})"), "invalid type: integer `3`, expected a string"},
      {read_outcome<pattern_family::Request>(R"({"mode": "families", "upm": 1, "parts": [)" + part + "]}"), "ok"},
      {read_outcome<pattern_family::Request>(R"(["families", 1, [[null, [], 1, 1, 0, [0], 1]]])"), "ok"},
      {read_outcome<pattern_family::Part>(R"({"loops": [], "w": 1, "h": 1, "count": 0, "mask": [0]})"),
       "missing field `areaMm2`"},
      {read_outcome<pattern_family::Part>(R"({"loops": [], "w": 1, "h": 1, "count": 0, "mask": [300], "areaMm2": 1})"),
       "invalid value: integer `300`, expected u8"},
      {read_outcome<pattern_family::Node>(R"({"tag": "path", "d": "M0 0", "fill": "red"})"),
       "unknown field `fill`, expected `tag` or `d`"},
      {read_outcome<pattern_family::Loop>(R"({"tag": "rect", "points": [{"x": 1}]})"), "missing field `y`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // The tag first or last reads alike; a streamed variant holds its raster like any record.
  for (const std::string& text : {R"({"mode": "families", "upm": 2, "parts": [)" + part + "]}",
                                 R"({"upm": 2, "parts": [)" + part + R"(], "mode": "families"})"}) {
    auto request = read_record<pattern_family::Request>(text).value();
    // std::get throws if the other alternative is held, so this line also checks that the tag
    // chose the right one.
    const auto& families = std::get<pattern_family::Families>(request.variant);
    EXPECT_EQ(families.upm, 2.0);
    EXPECT_EQ(families.parts.at(0).mask, (pattern::Mask{1, 0}));
    EXPECT_FALSE(families.parts.at(0).signature.has_value());
    EXPECT_EQ(families.parts.at(0).loops.at(0).points.at(1), (StrictPoint{1, 2}));
  }
  auto node = read_record<pattern_family::Node>(R"({"tag": "path", "d": null})").value();
  // A null and a missing d both end as an empty optional, so later code cannot tell them apart.
  EXPECT_FALSE(node.d.has_value());
  EXPECT_FALSE(read_record<pattern_family::Node>(R"({"tag": "path"})").value().d.has_value());
}

// Covers compact items with their optional solid box, then the result texts in which unset fields
// are dropped or written as null.
TEST(PatternRecords, CompactRequestsAndSheetAnswers) {
  // In an object the solid box may be missing, but not null or of the wrong length. In an array it
  // cannot be left off, because variant comes after it, so seven elements are too few.
  const Case cases[] = {
      {read_outcome<pattern_compact::Request>(R"({"items": [[0, 0, 5, 5, 10, 10, [0, 0, 10, 10], 0]], "variants": [[10, 10, 0, 0, 1]], "gapPx": 2.5})"),
       "ok"},
      {read_outcome<pattern_compact::Item>(R"({"x": 0, "y": 0, "cx": 5, "cy": 5, "w": 10, "h": 10, "variant": 0})"), "ok"},
      {read_outcome<pattern_compact::Item>(R"({"x": 0, "y": 0, "cx": 5, "cy": 5, "w": 10, "h": 10, "solid": [1, 2, 3], "variant": 0})"),
       "invalid length 3, expected an array of length 4"},
      {read_outcome<pattern_compact::Item>(R"({"x": 0, "y": 0, "cx": 5, "cy": 5, "w": 10, "h": 10, "solid": null, "variant": 0})"),
       "invalid type: null, expected an array of length 4"},
      {read_outcome<pattern_compact::Item>("[0, 0, 5, 5, 10, 10, [0, 0, 10, 10]]"),
       "invalid length 7, expected struct Item with 8 elements"},
      {read_outcome<pattern_compact::Request>(R"({"items": [], "variants": [], "gapPx": 0, "deriveSolid": true, "rows": 1})"),
       "unknown field `rows`, expected one of `items`, `variants`, `gapPx`, `deriveSolid`"},
      {read_outcome<pattern_refit::Request>(R"({"rawV1": {"x": 1, "y": 0}, "rawV2": [0, 1], "basis": [], "variants": []})"), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  auto item = read_record<pattern_compact::Item>(R"({"x": 0, "y": 0, "cx": 5, "cy": 5, "w": 10, "h": 10, "variant": 0})").value();
  // An absent box is marked by NaN and not by an empty optional. Code using it must test with
  // isnan, as NaN compares unequal to everything, itself included.
  EXPECT_TRUE(std::isnan(item.solid[0]));
  // Since JSON cannot hold NaN, the marker is written as four nulls; the key itself is not
  // dropped.
  EXPECT_EQ(write_json(item), R"({"x":0.0,"y":0.0,"cx":5.0,"cy":5.0,"w":10.0,"h":10.0,"solid":[null,null,null,null],"variant":0})");
  EXPECT_FALSE(read_record<pattern_compact::Request>(R"({"items": [], "variants": [], "gapPx": 1})").value().derive_solid);

  pattern_fit::Result fit;
  fit.placed.push_back({1, 2, 90, 6, 7});
  fit.count = fit.capacity = 1;
  // No key appears for the phase fractions or the refinement flag while they are unset.
  EXPECT_EQ(write_json(fit),
            R"({"placed":[{"x":1.0,"y":2.0,"angle":90.0,"cx":6.0,"cy":7.0}],"count":1,"capacity":1,"usedW":0.0,)"
            R"("usedH":0.0,"phaseIndex":0})");
  // Presence decides whether a key is written, not truth: the zero fraction and the false flag set
  // below must both appear.
  fit.phase_fu = 0.25;
  fit.phase_fv = 0;
  fit.refinement_accepted = false;
  EXPECT_TRUE(write_json(fit).ends_with(R"("phaseIndex":0,"phaseFu":0.25,"phaseFv":0.0,"refinementAccepted":false})"));
  pattern_layout::Result layout;
  layout.fit_v1 = {1, 0.5};
  // The layout result carries the fit's fields at its own level, followed by its own. Unset phase
  // fields leave no gap between phaseIndex and fitV1, while the untouched fitV2 is written as
  // zeros.
  EXPECT_TRUE(write_json(layout).ends_with(
      R"("phaseIndex":0,"fitV1":{"x":1.0,"y":0.5},"fitV2":{"x":0.0,"y":0.0},"refitApplied":false})"));

  pattern_family::FamiliesAnswer families{{{"V:1", "VECTOR", {0, 2}}}, {"2x1:1:8477fc56"}};
  EXPECT_EQ(pattern_family::write_family_result(families),
            R"({"families":[{"signature":"V:1","signatureMode":"VECTOR","indices":[0,2]}],"rasterHashes":["2x1:1:8477fc56"]})");
  // A missing signature is written as null, not skipped, so the later entries keep their positions
  // in the list.
  EXPECT_EQ(pattern_family::write_family_result(pattern_family::PathsAnswer{{"SRC:1", std::nullopt}}),
            R"({"signatures":["SRC:1",null]})");
}

}  // namespace
}  // namespace brennholt::models
