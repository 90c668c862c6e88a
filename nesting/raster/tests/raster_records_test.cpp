// The records of the raster commands as the pages send and receive them.

#include <gtest/gtest.h>

#include "records/fresh_plan_records.hpp"
#include "records/raster_mask_records.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {

// Reads the text as a record of type R and keeps only "ok" or the error, since these tests pin the
// messages and not the values read.
template <class R>
std::string outcome(std::string_view json) {
  auto record = read_record<R>(json);
  return record ? "ok" : record.error();
}

// A request may be an object with named keys or an array with the fields in order. Unknown,
// missing and mistyped fields are each refused with an exact message.
TEST(RasterRecords, RequestsAreStrict) {
  // Holds the outcome already computed, because the record type differs from row to row and cannot
  // be stored in the table.
  struct Case {
    std::string got, expected;
  };
  const Case cases[] = {
      {outcome<PartMasksRequest>(R"({"w":2,"h":1,"radius":1,"source":[[[0,1]]]})"), "ok"},
      {outcome<PartMasksRequest>(R"([2,1,1,[[[0,1]]]])"), "ok"},
      {outcome<PartMasksRequest>(R"({"w":2,"h":1,"radius":1.5,"source":[]})"),
       "invalid type: floating point `1.5`, expected i32"},
      {outcome<PartMasksRequest>(R"({"w":2,"h":1,"radius":1,"source":[],"jobId":"x"})"),
       "unknown field `jobId`, expected one of `w`, `h`, `radius`, `source`"},
      {outcome<PartMasksRequest>(R"({"w":2,"h":1,"source":[]})"), "missing field `radius`"},
      {outcome<PartMasksRequest>(R"("masks")"), "invalid type: string \"masks\", expected struct PartMasksRequest"},
      {outcome<MaskComponentsRequest>(R"({"w":2,"h":1,"minArea":-1,"source":[]})"),
       "invalid value: integer `-1`, expected usize"},
      {outcome<MaskComponentsRequest>(R"([2,1,0,[]])"), "ok"},
      {outcome<ContainerPrepareRequest>(R"({"w":2,"h":1,"radius":0,"allowedRuns":[[[0,1]]]})"), "ok"},
      {outcome<ContainerPrepareRequest>(R"({"w":2,"h":1,"radius":0,"allowed":[]})"),
       "unknown field `allowed`, expected one of `w`, `h`, `radius`, `allowedRuns`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Whole texts are compared, so a renamed, moved or added key fails here even if the values are
// right.
TEST(RasterRecords, AnswersKeepTheirKeyOrder) {
  // The numbers fit a 2 × 1 source with radius 1: the grown size is 2 + 2 = 4 by 1 + 2 = 3. Rows
  // without runs are still written, as empty arrays.
  PartMasks masks{RunRows{{{0, 1}}}, 4, 3, RunRows{{}, {{1, 2}}, {}}, RunRows{{}, {}, {}}, 0};
  EXPECT_EQ(
      write_record(masks),
      R"({"solidRuns":[[[0,1]]],"dw":4,"dh":3,"dilatedRuns":[[],[[1,2]],[]],"holeRuns":[[],[],[]],"holePixels":0})");
  EXPECT_EQ(write_record(ContainerRaster{RunRows{{{1, 1}}}, RunRows{{{0, 0}, {2, 2}}}, 1}),
            R"({"allowedRuns":[[[1,1]]],"blockedRuns":[[[0,0],[2,2]]],"allowedCount":1})");
  // The fields are area, minX, minY, maxX, maxY, w and h. Bounds are inclusive, so columns 0 to 2
  // give w = 3.
  EXPECT_EQ(write_mask_components({{3, 0, 1, 2, 1, 3, 1}}),
            R"([{"area":3,"minX":0,"minY":1,"maxX":2,"maxY":1,"w":3,"h":1}])");
  EXPECT_EQ(write_mask_components({}), "[]");

  // Only some fields are set; run, kind, complete and frontier in the text below come from the
  // defaults of the record.
  fullnest_fresh::FreshPlan plan;
  plan.placed.push_back({7, 1, 10, 20, 5, 6, 90.0, 12.5});
  plan.used_w = 15;
  plan.tests = 42;
  plan.placed_area = 12.5;
  plan.placed_count = 1;
  EXPECT_EQ(write_record(plan),
            R"({"placed":[{"itemIndex":7,"variantIndex":1,"x":10,"y":20,"w":5,"h":6,"angle":90.0,"area":12.5}],)"
            R"("usedW":15,"tests":42,"run":0,"kind":"fresh","complete":true,"frontier":0.0,"placedArea":12.5,)"
            R"("placedCount":1})");
  // The three remnant keys were absent from the text above and appear only once they are set,
  // after placedCount.
  plan.remnant_moves = 2;
  plan.remnant_group_attempts = 3;
  plan.remnant_left_moment = 156.25;
  EXPECT_TRUE(write_record(plan).ends_with(
      R"("placedCount":1,"remnantMoves":2,"remnantGroupAttempts":3,"remnantLeftMoment":156.25})"));
}

}  // namespace
}  // namespace brennholt::models
