/*
 * Checks the reading of the gap audit, copy identity, preflight, common axis, pattern pair and
 * proxy records, and the exact text written for several answers. Reads go through tables of cases
 * that compare "ok" or the error wording; members are then inspected where a default, an unset
 * value or an enumeration matters. Written answers are compared as whole strings, so key order,
 * null for an unset value and the form of numbers are fixed as well.
 */
#include "records/raster_service_records.hpp"
#include "records/proxy_records.hpp"
#include "records/record_writer.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// The eight required keys of a pair, without braces. Contact and score bring the record to ten
// elements, which is why an array of eight values is refused below although the same eight as an
// object are enough.
const std::string kPair = R"("angle": 90, "dx": 1, "dy": -2, "dcx": 0.5, "dcy": 1, "density": 0.7, "inter": 0, "pre": 1)";

TEST(RasterServiceRecords, AuditIdentityPreflightAxisAndPair) {
  // Points are fixed pairs: one coordinate and three coordinates are refused with the same
  // expectation of length 2. A shape may be null within the list, but its third element, a
  // boolean, may be left off and not given as null. The second `dx` in the pair case replaces the
  // valid 1 of the shared text, so 1.5 is what gets judged.
  const Case cases[] = {
      {read_outcome<gap_audit::Request>(
           R"({"placed": [{"points": [], "rootIndex": 0}], "target": 1, "margin": 2, "boundaryOffset": 0, "stripHeight": 100})"),
       "ok"},
      {read_outcome<gap_audit::Request>(R"({"placed": [], "target": 1, "margin": 2, "boundaryOffset": 0})"),
       "missing field `stripHeight`"},
      {read_outcome<gap_audit::Placement>(R"({"points": [[0, 0]], "rootIndex": -1})"),
       "invalid value: integer `-1`, expected usize"},
      {read_outcome<gap_audit::Placement>(R"({"points": [[0, 0, 1]], "rootIndex": 0})"),
       "invalid length 3, expected an array of length 2"},
      {read_outcome<gap_audit::Placement>(R"({"points": [[0]], "rootIndex": 0})"),
       "invalid length 1, expected an array of length 2"},
      {read_outcome<copy_identity::Request>(R"({"shapes": [null, {"roles": "[]", "points": [[0, 1]]}, ["r", []]]})"),
       "ok"},
      {read_outcome<copy_identity::Shape>(R"(["r", [], null])"), "invalid type: null, expected a boolean"},
      {read_outcome<copy_identity::Shape>("3"), "invalid type: integer `3`, expected struct Shape"},
      {read_outcome<polygon_preflight::Request>(R"({"points": [], "closed": true})"),
       "unknown field `closed`, expected `points`"},
      {read_outcome<common_axis::Request>(R"({"mode": "coarse", "all": [0, 90], "first": [0], "records": [[0, 10]]})"),
       "invalid length 2, expected struct Record with 3 elements"},
      {read_outcome<common_axis::Request>(R"({"mode": "Fine", "all": [], "first": [], "records": []})"),
       "unknown variant `Fine`, expected one of `coarse`, `fine`, `continuous`, `winner`"},
      {read_outcome<common_axis::Request>(R"({"mode": 1, "all": [], "first": [], "records": []})"),
       "invalid type: integer `1`, expected string or map"},
      {read_outcome<common_axis::Request>(R"({"mode": {"winner": null}, "all": [], "first": [], "records": [[0, 1, null]]})"),
       "ok"},
      {read_outcome<PatternPair>("{" + kPair + R"(, "label": {"x": [1]}})"), "ok"},
      {read_outcome<PatternPair>("{" + kPair + R"(, "dx": 1.5})"), "invalid type: floating point `1.5`, expected i32"},
      {read_outcome<PatternPair>(R"([90, 1, 2, 0, 0, 1, 0, 1])"), "invalid length 8, expected struct Pair with 10 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // The null shape must keep its place as an empty entry, so that the shape after it stays at
  // index 1. That shape stops after its points, which leaves `cyclic` at false.
  auto identity = read_record<copy_identity::Request>(R"({"shapes": [null, ["r", [[1, 2]]]]})").value();
  EXPECT_FALSE(identity.shapes.at(0).has_value());
  EXPECT_FALSE(identity.shapes.at(1)->cyclic);
  EXPECT_EQ(identity.shapes.at(1)->points.at(0), (PointPair{1, 2}));
  // As an object, an axis record may omit its density. As an array it needs three elements, with
  // null for an unknown density, as the table above shows with `[0, 10]` and `[0, 1, null]`.
  auto axis = read_record<common_axis::Request>(
                  R"({"mode": {"winner": null}, "all": [], "first": [], "records": [{"phi": 0, "width": 1}]})")
                  .value();
  EXPECT_EQ(axis.mode, common_axis::Mode::winner);
  EXPECT_FALSE(axis.records.at(0).density.has_value());
  auto pair = read_record<PatternPair>("{" + kPair + "}").value();
  EXPECT_EQ(pair.dy, -2);
  // Contact converts to true as soon as it holds a value, even a false or zero one, so this tests
  // that nothing was stored.
  EXPECT_FALSE(pair.contact || pair.score);
  // Target is 1 and margin 2, so a mix-up of the two keys would show. The whole number in the text
  // is read into a floating-point member.
  EXPECT_EQ(read_record<gap_audit::Request>(
                R"({"placed": [], "target": 1, "margin": 2, "boundaryOffset": 0, "stripHeight": 100})")
                .value()
                .margin,
            2.0);
}

TEST(RasterServiceRecords, ProxyRequestsAndAnswers) {
  // Serves both as the points of a candidate and, inside another pair of brackets, as one path in
  // a list of paths.
  const std::string square = "[[0, 0], [1, 0], [1, 1]]";
  // The matrix must have exactly six numbers. Five and seven give the same expectation, unlike a
  // record in array form, where surplus elements are reported as "expected fewer elements in
  // array".
  const Case cases[] = {
      {read_outcome<common_axis::Request>(R"({"mode": {"fine": null}, "all": [], "first": [], "records": []})"), "ok"},
      {read_outcome<common_axis::Request>(R"({"mode": {"fine": 1}, "all": [], "first": [], "records": []})"),
       "invalid type: integer `1`, expected null"},
      {read_outcome<vector_proxy::Request>(R"({"candidates": [], "matrix": [1, 0, 0, 1, 0], "upm": 1})"),
       "invalid length 5, expected an array of length 6"},
      {read_outcome<vector_proxy::Request>(R"({"candidates": [], "matrix": [1, 0, 0, 1, 0, 0, 0], "upm": 1})"),
       "invalid length 7, expected an array of length 6"},
      {read_outcome<vector_proxy::Request>(R"({"candidates": [{"points": )" + square +
                                           R"(, "area": 1}], "matrix": [1, 0, 0, 1, 0, 0], "upm": 1})"),
       "ok"},
      {read_outcome<vector_proxy::Candidate>(R"({"points": [], "area": 1, "holes": []})"),
       "unknown field `holes`, expected `points` or `area`"},
      {read_outcome<vector_proxy::Candidate>(R"([[[0, 0]]])"), "invalid length 1, expected struct Candidate with 2 elements"},
      {read_outcome<proxy_normalize::Request>(R"({"mode": "offset", "paths": [)" + square + "]}"), "ok"},
      {read_outcome<proxy_normalize::Request>(R"({"mode": "Plain", "paths": []})"),
       "unknown variant `Plain`, expected `plain` or `offset`"},
      {read_outcome<proxy_normalize::Request>(R"({"paths": []})"), "missing field `mode`"},
      {read_outcome<proxy_polygon::Request>(R"({"paths": [[[0, 0]]], "cleaned": [], "scale": 1})"),
       "unknown field `scale`, expected `paths` or `cleaned`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // A mode written as a map with a null payload must give the same value as the plain name.
  EXPECT_EQ(read_record<common_axis::Request>(R"({"mode": {"fine": null}, "all": [], "first": [], "records": []})")
                ->mode,
            common_axis::Mode::fine);
  EXPECT_EQ(read_record<proxy_normalize::Request>(R"(["offset", []])")->mode, proxy_normalize::Mode::offset);

  // An absent proxy is written as a bare null, not as an empty object.
  EXPECT_EQ(vector_proxy::write_vector_proxy(std::nullopt), "null");
  EXPECT_EQ(proxy_normalize::write_normalized_proxy(std::nullopt), "null");
  EXPECT_EQ(polygon_preflight::write_preflight_hit(polygon_preflight::PreflightHit{1, 3, false}),
            R"({"edgeA":1,"edgeB":3,"degenerate":false})");
  // Floating-point members keep a decimal part even when whole, so 0 becomes `0.0`, while the
  // integer `base` stays `0`. Readers of this text can tell the two kinds apart.
  EXPECT_EQ(copy_identity::write_copy_transforms({{0, 0, 1, 0, 0, 0, 0}, {0, 3.5, -1, 0, 2, -2, 0.001}}),
            R"([{"base":0,"angle":0.0,"c":1.0,"s":0.0,"tx":0.0,"ty":0.0,"error":0.0},)"
            R"({"base":0,"angle":3.5,"c":-1.0,"s":0.0,"tx":2.0,"ty":-2.0,"error":0.001}])");
  // Probes are floating point and order holds integers, so the zeros come out as `0.0` and `0`.
  EXPECT_EQ(write_record(common_axis::AxisResult{{12.5, 0}, {2, 0, 1}, true}),
            R"({"probes":[12.5,0.0],"order":[2,0,1],"needsFine":true})");
  // The unset boundary distance keeps its key and is written as null, and the pair becomes a
  // two-element array.
  EXPECT_EQ(write_record(gap_audit::GapAudit{0.5, std::nullopt, std::array<std::uint64_t, 2>{3, 9}, 1, false, true}),
            R"({"minGap":0.5,"minBoundary":null,"pair":[3,9],"checked":1,"gapOk":false,"marginOk":true})");
}

}  // namespace
}  // namespace brennholt::models
