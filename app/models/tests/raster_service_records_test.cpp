/*
 * Checks the raster service records by reading JSON text and comparing ok or the exact error
 * message, then reads valid inputs again to look at the stored values. The cases set the strict
 * requests against the lenient PatternPair, and the object form against the array form.
 */
#include "app/models/raster_service_records.hpp"

#include <gtest/gtest.h>

#include "app/models/record_reader.hpp"
#include "app/models/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Holds the required pair fields without the outer braces, so that a case can add or repeat keys
// before closing the object.
const std::string kPair = R"("angle": 90, "dx": 1, "dy": -2, "dcx": 0.5, "dcy": 1, "density": 0.7, "inter": 0, "prec": 1)";

TEST(RasterServiceRecords, AuditIdentityPreflightAxisAndPair) {
  // Points must have exactly two coordinates, and one or three fail with the same wording apart
  // from the length. Mode names are matched with case, so Fine is unknown, and a mode that is
  // neither text nor a map fails on its kind. In the pair cases the unknown label is skipped with
  // its nested value, while the repeated dx is read and 1.5 fails because the member is a 32-bit
  // integer.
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

  // A null shape stays in the list as an empty slot, so later shapes keep their index. The second
  // shape stops after its points, which leaves cyclic at false.
  auto identity = read_record<copy_identity::Request>(R"({"shapes": [null, ["r", [[1, 2]]]]})").value();
  EXPECT_FALSE(identity.shapes.at(0).has_value());
  EXPECT_FALSE(identity.shapes.at(1)->cyclic);
  EXPECT_EQ(identity.shapes.at(1)->points.at(0), (PointPair{1, 2}));
  // The object form may omit density, unlike the array form, which needs a null in its place.
  auto axis = read_record<common_axis::Request>(
                  R"({"mode": {"winner": null}, "all": [], "first": [], "records": [{"phi": 0, "width": 1}]})")
                  .value();
  EXPECT_EQ(axis.mode, common_axis::Mode::winner);
  EXPECT_FALSE(axis.records.at(0).density.has_value());
  auto pair = read_record<PatternPair>("{" + kPair + "}").value();
  EXPECT_EQ(pair.dy, -2);
  // Neither key is in kPair, so both optionals must stay unset.
  EXPECT_FALSE(pair.contact || pair.score);
  // The margin is written as the integer 2, which a double member accepts.
  EXPECT_EQ(read_record<gap_audit::Request>(
                R"({"placed": [], "target": 1, "margin": 2, "boundaryOffset": 0, "stripHeight": 100})")
                .value()
                .margin,
            2.0);
}

}  // namespace
}  // namespace brennholt::models
