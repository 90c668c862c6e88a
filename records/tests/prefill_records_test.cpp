/*
 * Checks how JSON text is read into the records of the prefill steps: engine, scan, near miss,
 * windows, pairs, host occupancy and plan. Shared fragments of valid text are completed or
 * overridden inside tables of cases, where a read is reduced to one string, "ok" or the error
 * text, and compared with the expected wording. After a table, some reads are repeated and their
 * members inspected, since "ok" says nothing about the values stored.
 */
#include "records/prefill_records.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Holds eight of the twelve elements of a scan request, without braces, so that a case can add its
// own braces and further keys. The four left out have defaults or may stay unset.
const std::string kScanRequired =
    R"("w": 4, "h": 1, "hx0": -3, "hy0": 0, "step": 1, "blocked": [[[0, 1]]], "rejected": [[0, -1, 2]],)"
    R"( "variants": [{"parts": [[0, 0, 1, 1, [[[0, 0]]]]], "windows": [[0, 0, 3, 0]]}])";
// Opened but not closed, so a case can append a repeated key before the closing brace. The last
// value of a key counts: `"dw": -1` added at the end replaces the valid 10 and becomes the fault
// under test.
const std::string kWindows =
    R"({"hx0": -3.5, "hy0": 0, "dw": 10, "dh": 10, "holePixels": 40, "hostIndex": 1, "rootIndex": 2, "rootRev": 0,)"
    R"( "resMm": 0.5, "materialPx": 12, "clusterLen": 1, "components": [{"area": 5, "minX": 0, "minY": 0,)"
    R"( "maxX": 2, "maxY": 2, "w": 3, "h": 3, "label": {"any": [1]}}], "variants": [[3, 3, 90]])";
// Also left open, and without `parent`: cases add that key as null or -1, or close the object
// without it.
const std::string kPart = R"({"index": 0, "rev": 0, "x": -1, "y": 2, "w": 1, "h": 1, "area": 1, "count": 1,)"
                          R"( "pad": 0, "dw": 1, "dh": 1, "runs": [[[0, 0]]], "dilatedRuns": [[[0, 0]]], "holeRuns": [[]],)"
                          R"( "holePixels": 0)";

TEST(PrefillRecords, EngineAndScan) {
  // Omission and null differ here. `budgetMs` takes null as unset, while `firstFit` may be left
  // out but refuses null, because its default applies to an absent key. In `[false, 0, 0]` three
  // positions are filled and the fourth needs a value, hence length 3 of 12.
  const Case cases[] = {
      {read_outcome<prefill_engine::Request>(R"({"parts": [)" + kPart +
                                             R"(}], "angles": [[0, 1, 0]], "resMm": 1, "fastMode": true})"),
       "ok"},
      {read_outcome<prefill_engine::Request>(R"({"parts": [], "angles": [], "resMm": 1})"), "missing field `fastMode`"},
      {read_outcome<prefill_engine::Part>(kPart + R"(, "parent": null})"), "ok"},
      {read_outcome<prefill_engine::Part>(kPart + R"(, "parent": -1})"), "invalid value: integer `-1`, expected u64"},
      {read_outcome<prefill::Angle>(R"({"angle": 0, "c": 1, "s": 0, "t": 0})"),
       "unknown field `t`, expected one of `angle`, `c`, `s`"},
      {read_outcome<prefill_scan::Request>("{" + kScanRequired + "}"), "ok"},
      {read_outcome<prefill_scan::Request>("{" + kScanRequired + R"(, "budgetMs": null})"), "ok"},
      {read_outcome<prefill_scan::Request>("{" + kScanRequired + R"(, "firstFit": null})"),
       "invalid type: null, expected a boolean"},
      {read_outcome<prefill_scan::Request>("{" + kScanRequired + R"(, "startCursor": 3.0})"),
       "invalid type: floating point `3.0`, expected usize"},
      {read_outcome<prefill_scan::Request>("[false, 0, 0]"), "invalid length 3, expected struct Request with 12 elements"},
      {read_outcome<prefill_scan::Variant>(R"({"parts": [{"x": 0, "y": 0, "w": 1, "h": 1, "runs": [], "id": 1}], "windows": []})"),
       "unknown field `id`, expected one of `x`, `y`, `w`, `h`, `runs`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // Reads the bare required keys again to see what the omitted ones become: false, 0, 0 and unset.
  auto scan = read_record<prefill_scan::Request>("{" + kScanRequired + "}").value();
  EXPECT_FALSE(scan.first_fit);
  EXPECT_EQ(scan.start_cursor, 0u);
  EXPECT_EQ(scan.test_offset, 0u);
  EXPECT_FALSE(scan.budget_ms.has_value());
  EXPECT_EQ(scan.hx0, -3);
  // The triple `[0, -1, 2]` is read by position, so x comes from its second element and must keep
  // its sign.
  EXPECT_EQ(scan.rejected.at(0).x, -1);
  EXPECT_FALSE(read_record<prefill_engine::Part>(kPart + "}").value().parent.has_value());
}

TEST(PrefillRecords, NearMissWindowsPairsOccupancyAndPlan) {
  // Ten values read by position. The first is an unsigned integer, so writing it as `2.0` is
  // refused even though the number is whole.
  const std::string entry = R"([1, 2, 0, 90, 0, 0, 4, 4, 0.5, 0])";
  // `[]` fails as a near-miss request because its one element is absent, while `{"entries": []}`
  // passes, since an empty list is still a value. 3000000000 is refused as a placement's x because
  // i32 ends at 2147483647.
  const Case cases[] = {
      {read_outcome<prefill_nearmiss::Request>(R"({"entries": [)" + entry + "]}"), "ok"},
      {read_outcome<prefill_nearmiss::Request>("[[" + entry + "]]"), "ok"},
      {read_outcome<prefill_nearmiss::Request>("[]"), "invalid length 0, expected struct Request with 1 element"},
      {read_outcome<prefill_nearmiss::Request>(R"({"entries": []})"), "ok"},
      {read_outcome<prefill_nearmiss::Entry>(R"([2.0, 2, 0, 90, 0, 0, 4, 4, 0.5, 0])"),
       "invalid type: floating point `2.0`, expected u64"},
      {read_outcome<prefill_windows::Request>(kWindows + "}"), "ok"},
      {read_outcome<prefill_windows::Request>(kWindows + R"(, "dw": -1})"), "invalid value: integer `-1`, expected usize"},
      {read_outcome<prefill_windows::Request>(kWindows + R"(, "variants": [[3, 3, 90, 1]]})"),
       "invalid length 4, expected fewer elements in array"},
      {read_outcome<prefill_windows::Variant>(R"({"w": 3, "h": 3, "angle": 0, "label": 1})"),
       "unknown field `label`, expected one of `w`, `h`, `angle`"},
      {read_outcome<prefill_pairs::Request>(
           R"({"nearMiss": false, "maxPairs": 8, "tried": ["a"], "angles": [[0, 1, 0]], "hosts": [[40, 100,)"
           R"( [{"area": 5, "minX": 0, "minY": 0, "maxX": 2, "maxY": 2, "w": 3, "h": 3, "x": 0}]]],)"
           R"( "candidates": [[0, "k", 3, 3, 9, 9, 1, []]]})"),
       "ok"},
      {read_outcome<prefill_pairs::Candidate>(R"([0, 7, 3, 3, 9, 9, 1, []])"),
       "invalid type: integer `7`, expected a string"},
      {read_outcome<prefill_pairs::Host>(R"({"holePixels": 1, "area": 1, "components": [], "id": 0})"),
       "unknown field `id`, expected one of `holePixels`, `area`, `components`"},
      {read_outcome<host_occupancy::Request>(R"({"w": 4, "h": 1, "placements": [[-5, 0, 1, 1, [[[0, 0]]]]]})"), "ok"},
      {read_outcome<host_occupancy::Request>(R"({"w": 4, "h": 1, "placements": [[3000000000, 0, 1, 1, []]]})"),
       "invalid value: integer `3000000000`, expected i32"},
      {read_outcome<host_occupancy::Request>(R"({"w": 4, "h": 1, "placements": []})"), "ok"},
      {read_outcome<prefill_plan::Request>(R"({"mode": "hosts", "records": [[1, 2]]})"), "ok"},
      {read_outcome<prefill_plan::Request>(R"({"mode": "hosts", "records": [true]})"),
       "invalid type: boolean `true`, expected struct Host"},
      {read_outcome<prefill_plan::Request>(R"({"mode": "candidates", "records": [7], "hostArea": 1, "holePixels": 1,)"
                                           R"( "fastMode": true})"),
       "invalid type: integer `7`, expected struct Candidate"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // A fractional `hx0` is kept here, whereas the scan request above holds -3 in a member of the
  // same name.
  auto windows = read_record<prefill_windows::Request>(kWindows + "}").value();
  EXPECT_EQ(windows.hx0, -3.5);
  EXPECT_EQ(windows.components.at(0).w, 3u);
  auto occupancy = read_record<host_occupancy::Request>(R"({"w": 4, "h": 1, "placements": [[-5, 0, 1, 1, []]]})").value();
  EXPECT_EQ(occupancy.placements.at(0).x, -5);
}

}  // namespace
}  // namespace brennholt::models
