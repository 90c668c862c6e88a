/*
 * Reads JSON into the raster requests of the fresh, classic and finish commands and compares "ok"
 * or the exact error text with a table. Shape fields and request fields sit in shared fragments,
 * from which a helper builds a full nested request that the cases extend or embed. The same
 * request is also read in object and array form, and both must give the same defaults and values.
 */
#include "records/fresh_records.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// The seven required shape fields, left open so that cases can add optional keys before closing
// it.
const std::string kShape = R"({"x": -5, "y": 0, "w": 2, "h": 2, "labPad": 1, "labDW": 4, "labDH": 4)";
// Continues an object after `items`, hence the leading comma; the caller adds further keys or the
// closing brace.
const std::string kRequestTail = R"(, "GH": 100, "GW": 200, "resMm": 1, "gapPx": 2, "workerIndex": 0, "seed": 7)";

// Places the given shape text as the single part of one variant of one item. An error inside it
// must therefore come up through three nested lists unchanged.
std::string fresh(const std::string& shape) {
  return R"({"items": [{"itemIndex": 4, "area": 10.5, "variants": [{"variantIndex": 0, "angle": 90, "w": 2, "h": 2,)"
         R"( "parts": [)" + shape + "]}]}]" + kRequestTail + "}";
}

TEST(FreshRecords, ShapeDefaultsAndRunRows) {
  // The seven required elements suffice in array form; with six, the error names the full count of
  // 11. `labSourceRuns` may be null, but the other optional fields must have their own type when
  // present. `w` and `x` are repeated after valid values, so a later duplicate is checked as well.
  // 2147483648 is one above the 32-bit maximum. A run must be a pair, and unlike other fixed lists
  // it reports the same expectation when too long as when too short.
  const Case cases[] = {
      {read_outcome<fullnest_fresh::Shape>(kShape + "}"), "ok"},
      {read_outcome<fullnest_fresh::Shape>("[0, 0, 2, 2, 1, 4, 4]"), "ok"},
      {read_outcome<fullnest_fresh::Shape>("[0, 0, 2, 2, 1, 4]"), "invalid length 6, expected struct Shape with 11 elements"},
      {read_outcome<fullnest_fresh::Shape>("[0, 0, 2, 2, 1, 4, 4, null, false, [], [], 1]"),
       "invalid length 12, expected fewer elements in array"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labSourceRuns": null})"), "ok"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labPreserveHoles": null})"),
       "invalid type: null, expected a boolean"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labSolidRuns": null})"),
       "invalid type: null, expected a sequence"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "w": -1})"), "invalid value: integer `-1`, expected usize"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "x": 2147483648})"),
       "invalid value: integer `2147483648`, expected i32"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labSolidRuns": [[], [[0, 1], [3, 4, 5]]]})"),
       "invalid length 3, expected an array of length 2"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labSolidRuns": [[[0]]]})"),
       "invalid length 1, expected an array of length 2"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labDilatedRuns": [[[0, 2147483648]]]})"),
       "invalid value: integer `2147483648`, expected i32"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labDilatedRuns": [[[0, 1.5]]]})"),
       "invalid type: floating point `1.5`, expected i32"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labDilatedRuns": [[{"a": 1}]]})"),
       "invalid type: map, expected an array of length 2"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labDilatedRuns": [[[[0], 1]]]})"),
       "invalid type: sequence, expected i32"},
      {read_outcome<fullnest_fresh::Shape>(kShape + R"(, "labSourceRuns": [], "labSolidRuns": [[]]})"), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // The four fields after the seventh take their defaults: no source runs, a false flag and two
  // empty lists.
  auto shape = read_record<fullnest_fresh::Shape>("[0, 0, 2, 2, 1, 4, 4]").value();
  EXPECT_FALSE(shape.lab_source_runs.has_value());
  EXPECT_FALSE(shape.lab_preserve_holes);
  EXPECT_TRUE(shape.lab_solid_runs.empty() && shape.lab_dilated_runs.empty());
  // An empty `labSourceRuns` is present and must stay distinct from an absent one, so the optional
  // holds an empty list.
  auto with_rasters =
      read_record<fullnest_fresh::Shape>(kShape + R"(, "labSourceRuns": [], "labSolidRuns": [[], [[0, 1], [-3, 4]]]})")
          .value();
  ASSERT_TRUE(with_rasters.lab_source_runs.has_value());
  EXPECT_TRUE(with_rasters.lab_source_runs->empty());
  // An empty row keeps its place, so the runs of the second row stay at index 1.
  EXPECT_EQ(with_rasters.lab_solid_runs, (RunRows{{}, {{0, 1}, {-3, 4}}}));
  EXPECT_EQ(with_rasters.x, -5);
}

TEST(FreshRecords, FreshClassicAndFinishRequests) {
  const std::string request = fresh(kShape + "}");
  // The same values as `request` by position. After the items come GH, then GW, so 100 and 200
  // must not be swapped; the check for a width of 200 below would catch that.
  const std::string as_array = R"([[[4, 10.5, [[0, 90, 2, 2, [[-5, 0, 2, 2, 1, 4, 4]]]]]], 100, 200, 1, 2, 0, 7])";
  // Unknown keys are refused at both the request and the shape level. The classic request wraps a
  // fresh request, in either form, and takes `seed` inside `raster` but not beside it. The finish
  // request has its own shape with five elements, and its sizes refuse 1200.0 even though it is
  // whole.
  const Case cases[] = {
      {read_outcome<fullnest_fresh::Request>(request), "ok"},
      {read_outcome<fullnest_fresh::Request>(R"({"items": [])" + kRequestTail + R"(, "objective": "Left"})"),
       "unknown variant `Left`, expected one of `compact`, `left`, `down`, `area`"},
      {read_outcome<fullnest_fresh::Request>(R"({"items": [])" + kRequestTail + R"(, "fastEstimate": true})"),
       "unknown field `fastEstimate`, expected one of `items`, `GH`, `GW`, `resMm`, `gapPx`, `workerIndex`, `seed`, "
       "`objective`, `remnantSearch`, `blockedRuns`"},
      {read_outcome<fullnest_fresh::Request>(fresh(kShape + R"(, "zz": 1})")),
       "unknown field `zz`, expected one of `x`, `y`, `w`, `h`, `labPad`, `labDW`, `labDH`, `labSourceRuns`, "
       "`labPreserveHoles`, `labSolidRuns`, `labDilatedRuns`"},
      {read_outcome<fullnest_fresh::Request>(fresh("3")), "invalid type: integer `3`, expected struct Shape"},
      {read_outcome<fullnest_fresh::Request>(as_array), "ok"},
      {read_outcome<fullnest_classic::Request>(R"({"raster": )" + request + R"(, "timeLimit": 30})"), "ok"},
      {read_outcome<fullnest_classic::Request>(R"({"raster": )" + as_array + R"(, "timeLimit": 30})"), "ok"},
      {read_outcome<fullnest_classic::Request>(R"({"raster": )" + request + "}"), "missing field `timeLimit`"},
      {read_outcome<fullnest_classic::Request>(R"({"raster": )" + request + R"(, "timeLimit": 1, "seed": 3})"),
       "unknown field `seed`, expected `raster` or `timeLimit`"},
      {read_outcome<fullnest_classic::Request>(R"({"raster": 5, "timeLimit": 1})"),
       "invalid type: integer `5`, expected struct Request"},
      {read_outcome<finish_obstacles::Request>(R"({"GW": 1200, "GH": 10, "gapPx": 2, "shapes": [[3, 1, -4, 0, [[[0, 2]]]]]})"),
       "ok"},
      {read_outcome<finish_obstacles::Request>(R"({"GW": 1200.0, "GH": 10, "gapPx": 2, "shapes": []})"),
       "invalid type: floating point `1200.0`, expected usize"},
      {read_outcome<finish_obstacles::Request>(R"({"GW": 1, "GH": 1, "gapPx": 2, "shapes": [null]})"),
       "invalid type: null, expected struct Shape"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  auto object = read_record<fullnest_fresh::Request>(request).value();
  auto array = read_record<fullnest_fresh::Request>(as_array).value();
  // Neither text names the objective, the remnant flag or the blocked runs, so both forms must
  // arrive at the same defaults.
  for (const auto* r : {&object, &array}) {
    EXPECT_EQ(r->objective, fullnest_fresh::Objective::compact);
    EXPECT_FALSE(r->remnant_search);
    EXPECT_TRUE(r->blocked_runs.empty());
    EXPECT_EQ(r->gw, 200);
    // `at` throws on a list that is too short, so a wrongly read nesting fails the test instead of
    // reading out of bounds.
    EXPECT_EQ(r->items.at(0).variants.at(0).parts.at(0).x, -5);
    EXPECT_EQ(r->items.at(0).item_index, 4u);
  }
  // The outer limit and the inner seed are checked together to show that the wrapper and the
  // wrapped request are both filled.
  auto classic = read_record<fullnest_classic::Request>(R"({"raster": )" + request + R"(, "timeLimit": 30})").value();
  EXPECT_EQ(classic.time_limit, 30.0);
  EXPECT_EQ(classic.raster.seed, 7u);
}

}  // namespace
}  // namespace brennholt::models
