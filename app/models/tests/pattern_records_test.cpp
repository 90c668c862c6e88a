/*
 * Checks the repeating-pattern records by reading JSON text and comparing either ok or the exact
 * error message. Shared text fragments hold the valid part of a request, and each case appends the
 * keys it wants to test. After each table of outcomes, some of the same inputs are read again to
 * check the values that landed in the members. Between them the cases cover object and array
 * forms, missing and null fields, and numbers of the wrong kind or range.
 */
#include "app/models/pattern_records.hpp"

#include <gtest/gtest.h>

#include "app/models/record_reader.hpp"
#include "app/models/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Left without its closing brace so that a case can append keys and close the object itself. The
// basis row has six elements because bounds, though optional, must hold its place as null in the
// array form.
const std::string kFit = R"({"partW": 10, "partH": 20, "familyCount": 3, "sheetW": 1000, "sheetH": 500,)"
                         R"( "v1": [3, 0], "v2": {"x": 0, "y": 4}, "basis": [[0, 0, 90, 10, 20, null]])";
// One entry in array form and one in object form, so that both are read within the same list. They
// are the values for 0 and 90 degrees: at 90 the sine is 1 and the sine of the negative angle is
// -1.
const std::string kTrig = R"([[1, 0, 1, 0], {"c": 0, "s": 1, "cc": 0, "ss": -1}])";
// Also left open, and without debug, which is required; a case that only closes the brace gets the
// missing field error. It uses kTrig, so it must stay below it: namespace-scope strings in one
// file are initialised in order of definition.
const std::string kAngle = R"({"w": 2, "h": 2, "mask": [0, 1, 1, 255], "gapPx": 1, "area": 3, "relAngles": [0, 90],)"
                           R"( "resMm": 0.5, "windowPx": 12.5, "baselineTile": 1, "maxPairs": 36, "freeGrowth": false,)"
                           R"( "trig": )" + kTrig;

TEST(PatternRecords, FitLayoutAndRefit) {
  // Optional and defaulted fields differ here. A null phaseGrid reads as unset, but a null phases
  // fails because a defaulted list still expects a sequence. In array form the defaulted tail may
  // be left off: a Variant reads with six of its eight elements, while a Basis without its
  // optional bounds fails at five. A key given twice is not refused as a duplicate; the second v1
  // is read, and its z causes the error.
  const Case cases[] = {
      {read_outcome<pattern_fit::Request>(kFit + "}"), "ok"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phases": null})"), "invalid type: null, expected a sequence"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phases": [[1, 2], [3]]})"),
       "invalid length 1, expected an array of length 2"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phaseCenter": [1, 2, 3]})"),
       "invalid length 3, expected fewer elements in array"},
      {read_outcome<pattern_fit::Request>(kFit + R"(, "phaseGrid": null, "refinementBase": [1, 2, 3.5, 4]})"), "ok"},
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

  auto fit = read_record<pattern_fit::Request>(kFit + "}").value();
  EXPECT_TRUE(fit.phases.empty());
  // The test is for presence and not for value, so a phase grid of 0 would fail here too.
  EXPECT_FALSE(fit.phase_grid || fit.phase_center || fit.refinement_base);
  EXPECT_EQ(fit.v1, (StrictPoint{3, 0}));
  EXPECT_TRUE(read_record<pattern_layout::Request>(R"({"fit": )" + kFit + R"(}, "angle": 0})").value().variants.empty());
  // Five numbers fill w to pad, then the nested array fills raw_raster as width 2, height 1 and
  // one row with a single run. The two run lists after it are left to their defaults.
  auto variant = read_record<pattern::Variant>("[1, 1, 0, 0, 0, [2, 1, [[[0, 1]]]]]").value();
  EXPECT_EQ(variant.raw_raster->runs.row(0)[0], (models::Run{0, 1}));
}

TEST(PatternRecords, SearchesAndPolicy) {
  const std::string wide = R"([{"angle": 0, "dx": 1, "dy": 2, "dcx": 0, "dcy": 0, "density": 1, "inter": 0, "prec": 1}])";
  // Integer members refuse floating point even when the value is whole: 1.0 is no mask byte, and
  // 256 is one above the range of a byte. The window size is an integer in the growth request, so
  // 4.5 fails there, but a double in the angle and basis requests, where 12.5 reads. The pipeline
  // array ends with null because the optional debug angle must keep its place. A mode may be a
  // plain name or a map from that name to null.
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
      {read_outcome<pattern_pipeline::Request>(R"([1, 1, [1], 0, 1, [0], 0.5, 36, 4, true, [], 10, false, null])"), "ok"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "final", "list": []})"), "ok"},
      {read_outcome<pattern_policy::Request>(R"({"mode": {"final": null}, "list": [1, {"a": null}], "limit": null})"),
       "ok"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "merge", "list": []})"),
       "unknown variant `merge`, expected one of `pair_pool`, `angle_local`, `angle_portfolio`, `continuation`, "
       "`merge_angle`, `final`, `preferred`, `refit_pool`, `finite_portfolio`, `frame_choice`, `fit_winners`"},
      {read_outcome<pattern_policy::Request>(R"({"mode": "final", "list": [], "count": 1})"),
       "unknown field `count`, expected one of `mode`, `list`, `limit`, `relAngles`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  auto angle = read_record<pattern_angle::Request>(kAngle + R"(, "debug": false})").value();
  // Mask bytes are kept as given: 255 stays 255 and is not reduced to 1.
  EXPECT_EQ(angle.mask, (pattern::Mask{0, 1, 1, 255}));
  EXPECT_EQ(angle.window_px, 12.5);
  EXPECT_FALSE(angle.debug_angle.has_value());
  // The second entry came in object form, so this shows that its keys reached the right members.
  EXPECT_EQ(angle.trig.at(1).ss, -1.0);
  auto policy = read_record<pattern_policy::Request>(R"({"mode": {"final": null}, "list": [1, {"a": null}]})").value();
  EXPECT_EQ(policy.mode, pattern_policy::Mode::final);
  // List items stay raw JSON of mixed kinds, and a null inside an item survives.
  EXPECT_EQ(policy.list.at(1), nlohmann::json::parse(R"({"a": null})"));
  EXPECT_FALSE(policy.limit.has_value());
  EXPECT_TRUE(policy.rel_angles.empty());
}

}  // namespace
}  // namespace brennholt::models
