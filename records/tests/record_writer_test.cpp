/*
 * Fixes the exact JSON text the record writer produces for frame, chain, tube and proxy results.
 * Results are built in memory, written and compared as strings, because key order, the form of
 * numbers and the treatment of unset or non-finite values are part of the output. One reply is
 * also parsed and read back, tying the writer to the reader.
 */
#include "records/record_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "records/frame_records.hpp"
#include "records/record_reader.hpp"
#include "records/raster_service_records.hpp"
#include "records/tube_records.hpp"

namespace brennholt::models {
namespace {

// Gives the tests a segment whose optional members stay unset. Cost is NaN on purpose, to show how
// a value without a JSON number is written.
SegmentResult segment() {
  SegmentResult result;
  result.a = {1, 2};
  result.b = {3, 4.5};
  result.poly = {FramePoint{0, 0}, FramePoint{1, 0}, FramePoint{1, 1}, FramePoint{0, 1}};
  result.length_mm = 40;
  result.verticalized = true;
  result.fraction = 0.25;
  result.cost = NAN;
  return result;
}

TEST(RecordWriter, KeysFollowDeclarationOrderAndUnsetOptionalsAreLeftOut) {
  SegmentResult result = segment();
  // Cost keeps its key and becomes null, whereas the unset optionals lose their keys altogether.
  EXPECT_EQ(write_json(result),
            R"({"a":{"x":1.0,"y":2.0},"b":{"x":3.0,"y":4.5},"poly":[{"x":0.0,"y":0.0},{"x":1.0,"y":0.0},)"
            R"({"x":1.0,"y":1.0},{"x":0.0,"y":1.0}],"lengthMm":40.0,"verticalized":true,"fraction":0.25,)"
            R"("cost":null})");
  // Being set decides, not being true: false must still be written.
  result.drillable = false;
  result.covered_fraction = 1;
  EXPECT_TRUE(write_json(result).ends_with(R"("cost":null,"drillable":false,"coveredFraction":1.0})"));
}

TEST(RecordWriter, UnsetOptionalsOfOtherRecordsAreWrittenNull) {
  frame_chain::Reply reply;
  // Leaves `pending` and `span` unset, which must show as null. The second group is empty and must
  // remain as `[]`. The segment inside the first still drops its own unset optionals, so it ends
  // at cost.
  reply.state.i = 1;
  reply.state.dp = {std::nullopt, frame_chain::Cell{2, 0.5, 0}};
  reply.groups = {{segment()}, {}};
  reply.chain = std::vector<std::array<std::size_t, 2>>{{0, 1}};
  const std::string text = write_json(reply);
  EXPECT_TRUE(text.starts_with(
      R"({"state":{"i":1,"j":0,"dp":[null,{"count":2,"cost":0.5,"parent":0}],"pending":null},"span":null,"groups":[[)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"("cost":null}],[]],"chain":[[0,1]],"done":false})")) << text;
  // What the writer writes, the reader reads back.
  auto state = read_record<frame_chain::State>(nlohmann::json::parse(text)["state"]);
  ASSERT_TRUE(state) << state.error();
  EXPECT_FALSE(state->dp[0].has_value());
  EXPECT_EQ(state->dp[1]->count, 2u);
}

TEST(RecordWriter, TubePlanKeepsWholeLengthsAsFloats) {
  tube_pack::TubePlan plan;
  plan.bars.push_back({6000, false, {2, 0}});
  plan.bars.push_back({1234.5, true, {1}});
  plan.unplaced = {3};
  EXPECT_EQ(write_json(plan),
            R"({"bars":[{"stockLength":6000.0,"isRemnant":false,"indices":[2,0]},)"
            R"({"stockLength":1234.5,"isRemnant":true,"indices":[1]}],"unplaced":[3]})");
}

TEST(RecordWriter, ProxyPolygonIsNullOrItsFiveKeys) {
  EXPECT_EQ(write_proxy_polygon(std::nullopt), "null");
  ProxyPolygon polygon;
  // NaN and infinity are both written as null, and the key or coordinate stays in place.
  polygon.points = {{0, 0}, {2, NAN}};
  polygon.min_x = INFINITY;
  polygon.min_y = -1;
  polygon.components = 2;
  polygon.used_hull = true;
  EXPECT_EQ(write_proxy_polygon(polygon),
            R"({"points":[{"x":0.0,"y":0.0},{"x":2.0,"y":null}],"minX":null,"minY":-1.0,"components":2,)"
            R"("usedHull":true})");
}

TEST(RecordWriter, ListsOfResultsAreBareArrays) {
  frame_trim::Answer answer(2);
  // Slot 0 stays unset and is written as null, keeping slot 1 in position. The empty braces zero
  // the four corners, so four points at the origin are written.
  answer[1] = std::vector<frame_trim::TrimmedMember>{{3, {0, 0}, {1, 0}, {}, 7}};
  EXPECT_EQ(write_json(answer),
            R"([null,[{"index":3,"a":{"x":0.0,"y":0.0},"b":{"x":1.0,"y":0.0},"poly":[{"x":0.0,"y":0.0},)"
            R"({"x":0.0,"y":0.0},{"x":0.0,"y":0.0},{"x":0.0,"y":0.0}],"lengthMm":7.0}]])");
}

}  // namespace
}  // namespace brennholt::models
