/*
 * Reads JSON into the request records of the frame commands and compares "ok" or the exact error
 * text with a table. Helpers and string fragments build a valid text first, and the cases then add
 * or spoil one part of it, so an error can be traced to that part. After the tables, selected
 * texts are read again to check the stored values, mainly defaults for absent fields and the order
 * of array elements. Records differ in strictness: some refuse unknown keys, some must be objects,
 * and some let trailing array elements be left out.
 */
#include "records/frame_records.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Four corners, the length that `poly` of an accept segment must have. One corner is an object and
// the others are arrays, so both point forms are read within one list.
constexpr const char* kSquare = R"([[0, 0], {"x": 1, "y": 0}, [1, 1], [0, 1]])";

// Builds a fit request with its required fields. `extra` is spliced in before the closing brace,
// so it must be empty or begin with a comma. It may repeat a key: a second `polys` is read too,
// and its bad coordinate is reported.
std::string fit(const std::string& extra) {
  // Point `a` carries a spare `z`, which a point ignores, while the request itself refuses an
  // unknown `z`.
  return R"({"a": {"x": 0, "y": 0, "z": 9}, "b": [0, 10], "width": 40, "vertical": true, "x": 0, "polys": [])" +
         extra + "}";
}

// Wraps a given corner list in a segment whose other fields are valid, so a length error can come
// from `poly` alone.
std::string member(const std::string& poly) { return R"({"a": [0, 0], "b": [1, 0], "poly": )" + poly + "}"; }

TEST(FrameRecords, TracesAndFit) {
  // A null `prepare`, `drilling` or `exactPolys` reads like an absent one. An integer field
  // refuses 1.0 although the value is whole, while fields holding doubles accept plain integers
  // such as the width 40.
  const Case cases[] = {
      {read_outcome<frame_traces::Item>(R"({"y": 5, "rail": [0, 100]})"), "ok"},
      {read_outcome<frame_traces::Item>(R"({"rail": {"left": 0, "right": 1}})"), "missing field `y`"},
      {read_outcome<frame_traces::Item>(R"({"y": 5, "rail": "r"})"), "invalid type: string \"r\", expected struct Rail"},
      {read_outcome<frame_traces::Item>(R"({"y": 5, "rail": [0, 1], "prepare": null})"), "ok"},
      {read_outcome<frame_traces::Prepare>(R"({"lines": [], "polys": [], "width": 1, "sign": 1.0})"),
       "invalid type: floating point `1.0`, expected i32"},
      {read_outcome<frame_fit::Request>(fit("")), "ok"},
      {read_outcome<frame_fit::Request>(fit(R"(, "z": 1)")),
       "unknown field `z`, expected one of `a`, `b`, `width`, `vertical`, `x`, `polys`, `exactPolys`, `drilling`"},
      {read_outcome<frame_fit::Request>(fit(R"(, "drilling": null, "exactPolys": null)")), "ok"},
      {read_outcome<frame_fit::Request>(fit(R"(, "drilling": [3, 5])")),
       "invalid length 2, expected struct Drilling with 3 elements"},
      {read_outcome<frame_fit::Request>(fit(R"(, "polys": [[[0, 0], [1, "y"]]])")),
       "invalid type: string \"y\", expected f64"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // Fields left out of the text: `runs` becomes an empty list and `prepare` holds nothing.
  auto item = read_record<frame_traces::Item>(R"({"y": 5, "rail": [0, 100]})").value();
  EXPECT_TRUE(item.runs.empty());
  EXPECT_FALSE(item.prepare.has_value());
  auto request = read_record<frame_fit::Request>(fit(R"(, "drilling": [3, 5, 2])")).value();
  // Guards the dereference below; the test ends here if the optional is empty.
  ASSERT_TRUE(request.drilling.has_value());
  // Array elements follow the field order of the record, so in [3, 5, 2] the third one lands in
  // the frame edge.
  EXPECT_EQ(request.drilling->frame_edge_mm, 2.0);
  EXPECT_EQ(request.a, (FramePoint{0, 0}));
  EXPECT_EQ(request.width, 40.0);
}

TEST(FrameRecords, ChainAcceptDrillingAndButt) {
  const std::string segment = member(kSquare);
  // Fixed-size lists report a short and a long input differently: three corners expect "an array
  // of length 4", five expect "fewer elements in array". An object with the key "0" is not taken
  // for a list. The accept request may stop after seven elements, but an eighth must be a boolean,
  // so null fails there although optional fields elsewhere take it.
  const Case cases[] = {
      {read_outcome<frame_chain::Answer>(R"({"span": [1, 2], "cost": null})"), "ok"},
      {read_outcome<frame_chain::Answer>(R"({"span": [1, 2, 3]})"), "invalid length 3, expected fewer elements in array"},
      {read_outcome<frame_chain::Answer>(R"({"span": 1})"), "invalid type: integer `1`, expected an array of length 2"},
      {read_outcome<frame_chain::State>(R"({"i": 0, "j": 1, "dp": [null, [1, 2.5, 0]], "pending": null})"), "ok"},
      {read_outcome<frame_chain::State>(R"({"i": 0, "j": 1.5, "dp": []})"),
       "invalid type: floating point `1.5`, expected usize"},
      {read_outcome<frame_chain::Cell>("[1, 2]"), "invalid length 2, expected struct Cell with 3 elements"},
      {read_outcome<frame_chain::Request>(
           R"({"nodes": [[0, 0]], "width": 1, "polys": [], "drilling": [1, 2, 3], "state": null, "answer": null})"),
       "ok"},
      {read_outcome<frame_accept::Segment>(segment), "ok"},
      {read_outcome<frame_accept::Segment>(member("[[0, 0], [1, 0], [1, 1]]")),
       "invalid length 3, expected an array of length 4"},
      {read_outcome<frame_accept::Segment>(member("[[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]]")),
       "invalid length 5, expected fewer elements in array"},
      {read_outcome<frame_accept::Segment>(member(R"({"0": [0, 0]})")),
       "invalid type: map, expected an array of length 4"},
      {read_outcome<frame_accept::Segment>("7"), "invalid type: integer `7`, expected struct Segment"},
      {read_outcome<frame_accept::Request>("[[" + segment + "], [], 1, 2, 3, 4, 0.94]"), "ok"},
      {read_outcome<frame_accept::Request>("[[" + segment + "], [], 1, 2, 3, 4, 0.94, null]"),
       "invalid type: null, expected a boolean"},
      {read_outcome<frame_drilling::Request>(R"({"items": [[[], [], 1, 2, 3, 4]]})"), "ok"},
      {read_outcome<frame_butt::Request>(R"({"pieces": [[[0, 0], [1, 0], )" + std::string(kSquare) +
                                         R"(, 1]], "width": 2, "i": 0, "start": true})"),
       "ok"},
      {read_outcome<frame_butt::Request>(R"({"pieces": [5], "width": 2, "i": 0, "start": true})"),
       "invalid type: integer `5`, expected struct Segment"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // A null cell keeps its place in `dp` as an empty entry, so the indexes of later cells don't
  // shift. In [1, 2.5, 0] the second element is the cost.
  auto state = read_record<frame_chain::State>(R"({"i": 0, "j": 1, "dp": [null, [1, 2.5, 0]]})").value();
  EXPECT_FALSE(state.dp[0].has_value());
  EXPECT_EQ(state.dp[1]->cost, 2.5);
  EXPECT_FALSE(state.pending.has_value());
  // With the eighth element left out, the flag falls back to false.
  EXPECT_FALSE(read_record<frame_accept::Request>("[[], [], 1, 2, 3, 4, 0.94]").value().exact_coverage);
}

TEST(FrameRecords, BracesMembersTrimMergePieces) {
  // Has no `braces` key, which is valid and gives an empty list. The second entry of `railEnds` is
  // an object and the first an array, to cover both forms side by side.
  const std::string shape =
      R"({"rows": [0, 100], "width": 40, "railEnds": [[0, 10], {"left": 1, "right": 9}],)"
      R"( "bounds": [0, 0, 10, 100], "connections": [[[0, 0], [0, 100]]], "connectionIds": ["side-1"]})";
  // The suppressed owner is -3, matching the part below; owners are signed, so negative numbers
  // must survive the read.
  const std::string frame = R"({"profileMm": 40, "edgeMm": 0, "minSupportMm": 0, "braceStepMm": 1200,)"
                            R"( "braceGapMm": 500, "suppressedOwners": [-3]})";
  const std::string part = R"({"owner": -3, "box": [0, 0, 1, 1], "polys": [], "lines": [], "verticalXs": [1]})";
  // Left without its closing brace so that the cases can append optional keys and then close the
  // object.
  const std::string braces = R"({"mode": "plan", "shape": )" + shape + R"(, "parts": [)" + part +
                             R"(], "frame": )" + frame;
  // `settings`, `manual` and `id` may be absent or null. A brace must be an object, so [1, 2]
  // fails by type and not by length, while bounds are accepted as an array. Records of the same
  // name differ by namespace: the merge segment refuses the `poly` that the accept segment
  // requires. `roots` is null or a pair, so a single boolean is a length error.
  const Case cases[] = {
      {read_outcome<frame_braces::Request>(braces + "}"), "ok"},
      {read_outcome<frame_braces::Request>(braces + R"(, "settings": null, "manual": null, "id": null})"), "ok"},
      {read_outcome<frame_braces::Request>(braces + R"(, "manual": [[1, 2]]})"),
       "invalid type: sequence, expected struct Brace"},
      {read_outcome<frame_braces::Part>(R"({"owner": 2.5, "box": [0, 0, 1, 1], "polys": [], "lines": [], "verticalXs": []})"),
       "invalid type: floating point `2.5`, expected i64"},
      {read_outcome<frame_braces::Part>(R"({"owner": 1, "box": true, "polys": [], "lines": [], "verticalXs": []})"),
       "invalid type: boolean `true`, expected struct Bounds"},
      {read_outcome<frame_braces::Shape>(
           R"({"rows": [0, 1, 2], "width": 1, "railEnds": [], "bounds": [0, 0, 1, 1], "connections": [], "connectionIds": []})"),
       "invalid length 3, expected fewer elements in array"},
      {read_outcome<frame_braces::Shape>(
           R"({"rows": [0, 1], "width": 1, "railEnds": [], "bounds": [0, 0, 1, 1], "connections": []})"),
       "missing field `connectionIds`"},
      {read_outcome<frame_braces::Shape>(
           R"({"rows": [0, 1], "width": 1, "railEnds": [], "bounds": [0, 0, 1, 1], "connections": [[[0, 0]]], "connectionIds": []})"),
       "invalid length 1, expected an array of length 2"},
      {read_outcome<frame_members::Request>(R"({"items": [{"poly": [[0, 0], [1, 1]], "width": 40}]})"), "ok"},
      {read_outcome<frame_members::Item>(R"({"poly": [], "width": 40, "id": 1})"),
       "unknown field `id`, expected `poly` or `width`"},
      {read_outcome<frame_trim::Request>(R"({"chains": [[[[0, 0], [1, 1]]]], "width": 1, "rootY": 0, "sign": -1, "roots": null})"),
       "ok"},
      {read_outcome<frame_trim::Request>(R"({"chains": [], "width": 1, "rootY": 0, "sign": -1, "roots": [true]})"),
       "invalid length 1, expected an array of length 2"},
      {read_outcome<frame_merge::Segment>(R"({"a": [0, 0], "b": [1, 1], "poly": []})"),
       "unknown field `poly`, expected `a` or `b`"},
      {read_outcome<frame_pieces::Request>(R"({"paths": [], "polys": [], "width": 1, "step": 5})"), "ok"},
      {read_outcome<frame_direction::Request>(R"({"points": [[0, 0], {"x": 1, "y": 1, "z": 2}]})"), "ok"},
      {read_outcome<frame_direction::Request>(R"({"points": [], "z": 1})"), "unknown field `z`, expected `points`"},
      {read_outcome<frame_analysis::Request>(R"({"parts": [[[[0, 0]]], []]})"), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // The base text names none of the three optional fields, so all of them must be empty.
  auto request = read_record<frame_braces::Request>(braces + "}").value();
  EXPECT_FALSE(request.settings || request.manual || request.id);
  EXPECT_TRUE(request.shape.braces.empty());
  // Comes from the object form, where the key picks the field instead of the position.
  EXPECT_EQ(request.shape.rail_ends[1].right, 9.0);
  EXPECT_EQ(request.frame.suppressed_owners, (std::vector<std::int64_t>{-3}));
  // The sign is a double in this record, so the integer -1 is taken, unlike the `sign` of a
  // trace's `prepare`, which must be an integer.
  EXPECT_EQ(read_record<frame_trim::Request>(R"([[], 1, 0, -1, null])").value().sign, -1.0);
}

TEST(FrameRecords, PlacementFeatures) {
  // Ends before `looped` and the closing brace, so the cases below can leave the flag out, give it
  // a number or give it a boolean.
  const std::string line = R"({"points": [[0, 0], [5, 0]], "segments": [{"kind": "L", "p": [[0, 0], [5, 0]]}],)"
                           R"( "startEnd": true, "endEnd": false)";
  const std::string plan = R"({"points": [[0, 0]], "ls": [0], "length": 5, "looped": false, "lo": 0, "hi": 5})";
  // The flags are not converted from numbers: `looped` set to 1 is a type error. A raw item has
  // three array places, so a fourth element is one too many.
  const Case cases[] = {
      {read_outcome<frame_rails::RawRequest>(R"({"items": [{"plans": [)" + plan + R"(], "curves": [)" + line +
                                             R"(, "looped": false}], "features": true}]})"),
       "ok"},
      {read_outcome<frame_rails::Line>(line + "}"), "missing field `looped`"},
      {read_outcome<frame_rails::Line>(line + R"(, "looped": 1})"), "invalid type: integer `1`, expected a boolean"},
      {read_outcome<frame_rails::RawItem>("[[], [], true, 1]"), "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FrameRecords, RailRequestEnvelope) {
  using frame_rails::Request;
  // Holds the fields without braces or mode, so the cases can put `mode` before or after them.
  const std::string heights = R"("lines": [[{"x": 1, "y": 2, "junction": true}]], "profile": 20, "boundsY": 0, "boundsHeight": 80)";
  // The mode picks the record that the remaining fields are read into, so `groups` is refused for
  // `features` and `candidates` although `rails` takes it. The mode is found at either end of the
  // object, and its spelling is case sensitive. In the array form it is the first element and
  // isn't counted: ["heights", [], 20, 0] has length 3, one short of the 4 fields. The geometry
  // action may be a name or an index from 0 to 2, hence 2 passes and 3 fails.
  const Case cases[] = {
      {read_outcome<Request>(R"({"mode": "heights", )" + heights + "}"), "ok"},
      {read_outcome<Request>(R"({)" + heights + R"(, "mode": "heights"})"), "ok"},
      {read_outcome<Request>(R"({"mode": "Heights", )" + heights + "}"),
       "unknown variant `Heights`, expected one of `features`, `geometry`, `members`, `candidates`, `heights`, "
       "`distribute`, `choose`, `rails`"},
      {read_outcome<Request>(R"({)" + heights + "}"), "missing field `mode`"},
      {read_outcome<Request>(R"({"mode": "features", "request": {"items": []}, "groups": []})"),
       "unknown field `groups`, expected `request`"},
      {read_outcome<Request>(R"({"mode": "candidates", "request": [[], [], 1, 2, 5, 10, 1, 1], "groups": 1})"),
       "unknown field `groups`, expected `request`"},
      {read_outcome<Request>(R"(["heights", [], 20, 0, 80])"), "ok"},
      {read_outcome<Request>(R"(["heights", [], 20, 0])"), "invalid length 3, expected struct Heights with 4 elements"},
      {read_outcome<Request>(R"({"mode": "heights", "lines": [[[1, 2]]], "profile": 1, "boundsY": 0, "boundsHeight": 3})"),
       "invalid type: sequence, expected struct FlaggedPoint"},
      {read_outcome<Request>(R"({"mode": "choose", "items": [[3.0, [], []]], "spacing": [1, 2]})"),
       "invalid type: floating point `3.0`, expected usize"},
      {read_outcome<Request>(R"({"mode": "choose", "items": [[3, [], [], null]], "spacing": [1, 2]})"), "ok"},
      {read_outcome<Request>(R"({"mode": "rails", "groups": [], "candidates": [], "spacing": [1, 2], "profile": 1,
                                 "boundsY": 0, "boundsHeight": 3})"),
       "missing field `auto`"},
      {read_outcome<Request>(R"({"mode": "geometry", "request": {"action": "covered", "subjects": [], "polys": []}})"),
       "ok"},
      {read_outcome<Request>(R"({"mode": "geometry", "request": [2, [], []]})"), "ok"},
      {read_outcome<Request>(R"({"mode": "geometry", "request": {"action": 3, "subjects": [], "polys": []}})"),
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {read_outcome<Request>(R"({"mode": "geometry", "request": {"action": "union"}})"),
       "unknown variant `union`, expected one of `shape`, `audit`, `covered`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FrameRecords, RailRecordsAndTheirForms) {
  // A run of one point, in the object form; the value is put into a rail both in a failing case
  // and in the one read back below.
  const std::string run = R"([{"x": 1, "y": 2, "freeEnd": true}])";
  // A point object may have spare keys, but a point array must have exactly two elements, so {"x":
  // 0, "y": 0, "k": 1} passes and [0, 0, 7] fails. The rail around it is strict and refuses `x`.
  // For the shape request the same seven values pass as an object and fail as an array, because
  // the array form demands the eighth element. A negative count is an invalid value, as its type
  // is already an integer.
  const Case cases[] = {
      {read_outcome<FramePoint>("[3]"), "invalid length 1, expected struct Point with 2 elements"},
      {read_outcome<FramePoint>("[3, 4, 5]"), "invalid length 3, expected fewer elements in array"},
      {read_outcome<frame_accept::Segment>(R"({"a": [0, 0], "b": [1, 0], "poly": [[0, 0], [1, 0], [1, 1]]})"),
       "invalid length 3, expected an array of length 4"},
      {read_outcome<frame_rails::Distribution>("[[], [], 4, 2, 100, 40, 3]"),
       "invalid length 7, expected struct Distribution with 8 elements"},
      {read_outcome<frame_rails::Distribution>(R"([[[1, [)" + run + R"(], [[0, 0, 7], [1, 1]]]], [], 4, 2, 100, 40, 3, 1])"),
       "invalid length 3, expected fewer elements in array"},
      {read_outcome<frame_rails::Rail>(R"({"y": 1, "runs": [], "poly": [{"x": 0, "y": 0, "k": 1}], "x": 0})"),
       "unknown field `x`, expected one of `y`, `runs`, `poly`"},
      {read_outcome<frame_rails::Rail>(R"({"y": 1, "runs": [], "poly": [{"x": 0, "y": 0, "k": 1}]})"), "ok"},
      {read_outcome<frame_rails::Rail>("[1, []]"), "invalid length 2, expected struct Rail with 3 elements"},
      {read_outcome<frame_rails::SpacingItem>(R"({"selected": [], "required": -1, "distribution": [[], [], 4, 2, 100, 40, 3, 1]})"),
       "invalid value: integer `-1`, expected usize"},
      {read_outcome<frame_rails::Query>(R"({"y": 1, "lo": 10, "hi": 20, "z": 0})"),
       "unknown field `z`, expected one of `y`, `lo`, `hi`"},
      {read_outcome<frame_rails::CandidateGroup>(R"({"reference": [[0, 0, 1, 1], []], "parts": [], "lines": []})"), "ok"},
      {read_outcome<frame_rails::MembersRequest>(R"([[], [], [], [0, 1], 40, 4, 2, 3, 100, 10, 1])"),
       "invalid type: integer `1`, expected a boolean"},
      {read_outcome<frame_rails::ShapeRequest>(R"({"bounds": [0, 0, 1, 1], "rows": [0, 1], "width": 1, "extension": 0,
                                                   "braces": [], "overhangs": [], "sides": []})"),
       "ok"},
      {read_outcome<frame_rails::ShapeRequest>(R"([[0, 0, 1, 1], [0, 1], 1, 0, [], [], []])"),
       "invalid length 7, expected struct Shape with 8 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // Mixes the forms on purpose: an object for the distribution, an array for the rail, and one
  // point of each form in `poly`.
  auto distribution = read_record<frame_rails::Distribution>(R"({"rails": [[1, [)" + run +
                                                             R"(], [[0, 0], {"x": 1, "y": 1, "z": 2}]]], "polys": [],
      "diameterMm": 4, "edgeMm": 2, "stepMm": 100, "profileMm": 40, "frameEdgeMm": 3, "minSupportMm": 1})")
                          .value();
  EXPECT_EQ(distribution.diameter_mm, 4.0);
  // The spare `z` of the object point is dropped, leaving the two coordinates.
  EXPECT_EQ(distribution.rails[0].poly[1], (FramePoint{1, 1}));
  // The run was read from the integers 1 and 2 but stored as doubles, so writing gives 1.0 and
  // 2.0, with the same key names and order as the input.
  EXPECT_EQ(write_json(distribution.rails[0].runs[0]), R"([{"x":1.0,"y":2.0,"freeEnd":true}])");
  // Three elements are enough for a choice; the absent fourth leaves the distribution empty.
  EXPECT_FALSE(read_record<frame_rails::Choice>(R"([0, [], []])").value().distribution);
}

}  // namespace
}  // namespace brennholt::models
