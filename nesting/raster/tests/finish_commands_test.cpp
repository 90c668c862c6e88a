// Table tests of the Finish post-pass's native steps: the obstacle raster of the fixed roots and
// the choice of the best candidate plan by direction.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/finish_records.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "nesting/raster/finish_commands.hpp"
#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

const CancelFlag kRunning{false};
const CancelFlag kStopped{true};

template <class Answer>
std::string text_of(const std::expected<Answer, std::string>& answer) {
  // An error comes back as its bare text, so one string comparison in the tables serves both
  // answers and refusals.
  if (!answer) return answer.error();
  return models::write_record(*answer);
}

models::finish_obstacles::Request obstacles_request(const char* json) {
  // The reader accepts values such as a GW of 32769, so the refusals in the tables below come from
  // build_finish_obstacles and not from parsing.
  auto request = models::read_record<models::finish_obstacles::Request>(json);
  EXPECT_TRUE(request.has_value()) << json;
  return *request;
}

models::finish_policy::Request policy_request(const char* json) {
  // As with the obstacle requests, an unknown direction or an empty candidate list still reads;
  // choose_finish_candidate is what refuses it.
  auto request = models::read_record<models::finish_policy::Request>(json);
  EXPECT_TRUE(request.has_value()) << json;
  return *request;
}

TEST(FinishObstacles, GrowsClipsAndMergesRuns) {
  struct Case {
    const char* name;
    const char* request;
    // The answer holds one list for each of the GH rows, empty where nothing is blocked, and both
    // ends of a run are inclusive.
    const char* expected;
  };
  // A shape's x is added to its runs before they are merged and clipped. Runs 3 to 7 and 8 to 12
  // have no pixel between them and become 3 to 12; moving the second shape to x 9 leaves pixel 8
  // free and keeps two runs. At x -5 the run 0 to 9 covers -5 to 4, of which 0 to 4 remains. With
  // a gap of 1, the diagonal neighbours of (2, 1) are about 1.41 away, less than two, so the whole
  // 3 by 3 block is blocked.
  const Case cases[] = {
      {"no shapes", R"({"GW":4,"GH":2,"gapPx":1,"shapes":[]})", R"({"blockedRuns":[[],[]]})"},
      {"touching runs join",
       R"({"GW":20,"GH":1,"gapPx":0,"shapes":[{"w":5,"h":1,"x":3,"y":0,"source":[[[0,4]]]},{"w":5,"h":1,"x":8,"y":0,"source":[[[0,4]]]}]})",
       R"({"blockedRuns":[[[3,12]]]})"},
      {"a free pixel keeps runs apart",
       R"({"GW":20,"GH":1,"gapPx":0,"shapes":[{"w":5,"h":1,"x":3,"y":0,"source":[[[0,4]]]},{"w":4,"h":1,"x":9,"y":0,"source":[[[0,3]]]}]})",
       R"({"blockedRuns":[[[3,7],[9,12]]]})"},
      {"a run inside another",
       R"({"GW":20,"GH":1,"gapPx":0,"shapes":[{"w":8,"h":1,"x":3,"y":0,"source":[[[0,7]]]},{"w":3,"h":1,"x":5,"y":0,"source":[[[0,2]]]}]})",
       R"({"blockedRuns":[[[3,10]]]})"},
      {"clipped at the left edge", R"({"GW":20,"GH":1,"gapPx":0,"shapes":[{"w":10,"h":1,"x":-5,"y":0,"source":[[[0,9]]]}]})",
       R"({"blockedRuns":[[[0,4]]]})"},
      {"wholly outside", R"({"GW":5,"GH":1,"gapPx":0,"shapes":[{"w":2,"h":1,"x":0,"y":9,"source":[[[0,1]]]}]})",
       R"({"blockedRuns":[[]]})"},
      {"grown by one: the gap disk, every pixel nearer than two",
       R"({"GW":5,"GH":3,"gapPx":1,"shapes":[{"w":1,"h":1,"x":2,"y":1,"source":[[[0,0]]]}]})",
       R"({"blockedRuns":[[[1,3]],[[1,3]],[[1,3]]]})"},
      {"a hole stays free without growth",
       R"({"GW":3,"GH":3,"gapPx":0,"shapes":[{"w":3,"h":3,"x":0,"y":0,"source":[[[0,2]],[[0,0],[2,2]],[[0,2]]]}]})",
       R"({"blockedRuns":[[[0,2]],[[0,0],[2,2]],[[0,2]]]})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(build_finish_obstacles(obstacles_request(c.request), kRunning)), c.expected) << c.name;
  }
}

TEST(FinishObstacles, RefusesLimitsShapesAndStops) {
  struct Case {
    const char* name;
    const char* request;
    std::string_view expected;
  };
  // The limits of the box and gap, the shape's own size and position, and the rows of its source
  // each have their own error. The empty shape stands second to show that a good first shape does
  // not end the checking. The short source is reported with the preparation step's error, not with
  // kInvalidFinishShape.
  const Case cases[] = {
      {"box too wide", R"({"GW":32769,"GH":1,"gapPx":0,"shapes":[]})", kInvalidFinishLimits},
      {"box without rows", R"({"GW":1,"GH":0,"gapPx":0,"shapes":[]})", kInvalidFinishLimits},
      {"negative gap", R"({"GW":1,"GH":1,"gapPx":-1,"shapes":[]})", kInvalidFinishLimits},
      {"gap too large", R"({"GW":1,"GH":1,"gapPx":257,"shapes":[]})", kInvalidFinishLimits},
      {"empty shape after a good one",
       R"({"GW":9,"GH":1,"gapPx":0,"shapes":[{"w":1,"h":1,"x":0,"y":0,"source":[[[0,0]]]},{"w":0,"h":1,"x":0,"y":0,"source":[[]]}]})",
       kInvalidFinishShape},
      {"far below", R"({"GW":9,"GH":1,"gapPx":0,"shapes":[{"w":1,"h":1,"x":0,"y":10000001,"source":[[[0,0]]]}]})",
       kInvalidFinishShape},
      {"source one row short", R"({"GW":9,"GH":2,"gapPx":0,"shapes":[{"w":1,"h":2,"x":0,"y":0,"source":[[[0,0]]]}]})",
       kInvalidPrepareDimensions},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(build_finish_obstacles(obstacles_request(c.request), kRunning)), c.expected) << c.name;
  }
  // There are no shapes to work through here, yet the stop flag still turns the answer into an
  // error.
  EXPECT_EQ(text_of(build_finish_obstacles(obstacles_request(R"({"GW":1,"GH":1,"gapPx":0,"shapes":[]})"), kStopped)),
            kRasterStopped);
}

// Makes a shape whose box has side × side cells but whose source has a single pixel in each row.
// The cell count gets large while the runs stay few, which keeps the limit tests cheap.
models::finish_obstacles::Shape tall_shape(std::uint64_t side, std::int32_t x) {
  models::finish_obstacles::Shape shape;
  shape.w = side;
  shape.h = side;
  shape.x = x;
  for (std::uint64_t row = 0; row < side; ++row) {
    // The row has to be opened before its run is added, because add_run takes no row number.
    shape.source.begin_row();
    shape.source.add_run() = {0, 0};
  }
  return shape;
}

TEST(FinishObstacles, CountsCellsOfEveryShape) {
  // Three shapes of 6000 × 6000 cells: each within the preparation limit, the third over the total.
  models::finish_obstacles::Request request;
  request.gw = 10;
  request.gh = 10;
  request.gap_px = 0;
  // Each shape counts 36 million cells, so two make 72 million and the third brings the total to
  // 108 million.
  for (int i = 0; i < 3; ++i) request.shapes.push_back(tall_shape(6000, 100'000));  // outside the box: still counted
  EXPECT_EQ(text_of(build_finish_obstacles(request, kRunning)), kFinishCellLimit);
  // One shape within this step's total but over the preparation's own cell limit.
  request.shapes = {tall_shape(8000, 0)};
  // 8000 × 8000 is 64 million cells, less than the 72 million that two of the earlier shapes
  // reach, so the total does not refuse it and the preparation's error comes through.
  EXPECT_EQ(text_of(build_finish_obstacles(request, kRunning)), kPrepareCellLimit);
}

TEST(FinishPolicy, ScoresByDirection) {
  struct Case {
    const char* name;
    const char* request;
    const char* expected;
  };
  // Pixels are scaled by resMm in all three metric values. In the first case the centre is at row
  // 40 + 10 = 50, which is 50 above the lower edge at 100, so the moment is 25. For left the
  // moment is the weighted mean of the centre columns: (1 + 11) / 2 = 6, times 2 gives 12, and
  // without the minimum weight of 1 the areas of 0 would leave nothing to divide by. A mean left
  // of column 0 stays negative at -9, while maxX does not go below 0.
  const Case cases[] = {
      {"down: distance of the centre from the lower edge",
       R"({"resMm":0.5,"direction":"down","gh":100,"candidates":[{"placed":[{"area":10,"w":10,"h":20,"x":0,"y":40}]}]})",
       R"({"index":0,"metric":{"moment":25.0,"maxX":5.0,"maxY":30.0}})"},
      {"down: a centre below the box counts 0",
       R"({"resMm":1,"direction":"down","gh":10,"candidates":[{"placed":[{"area":1,"w":2,"h":2,"x":0,"y":20}]}]})",
       R"({"index":0,"metric":{"moment":0.0,"maxX":2.0,"maxY":22.0}})"},
      {"area of the bounding rectangle",
       R"({"resMm":1,"direction":"area","gh":0,"candidates":[{"placed":[{"area":100,"w":10,"h":10,"x":0,"y":0},{"area":25,"w":5,"h":5,"x":20,"y":30}]}]})",
       R"({"index":0,"metric":{"moment":875.0,"maxX":25.0,"maxY":35.0}})"},
      {"left: weights below 1 weigh 1",
       R"({"resMm":2,"direction":"left","gh":0,"candidates":[{"placed":[{"area":0,"w":2,"h":1,"x":0,"y":0},{"area":0,"w":2,"h":1,"x":10,"y":0}]}]})",
       R"({"index":0,"metric":{"moment":12.0,"maxX":24.0,"maxY":2.0}})"},
      {"left: wholly left of column 0",
       R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":2,"h":1,"x":-10,"y":0}]}]})",
       R"({"index":0,"metric":{"moment":-9.0,"maxX":0.0,"maxY":1.0}})"},
      {"the lower score wins",
       R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":2,"h":1,"x":10,"y":0}]},{"placed":[{"area":1,"w":2,"h":1,"x":4,"y":0}]}]})",
       R"({"index":1,"metric":{"moment":5.0,"maxX":6.0,"maxY":1.0}})"},
      {"equal score and maxX: the lower maxY wins",
       R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":2,"h":4,"x":0,"y":0}]},{"placed":[{"area":1,"w":2,"h":2,"x":0,"y":0}]}]})",
       R"({"index":1,"metric":{"moment":1.0,"maxX":2.0,"maxY":2.0}})"},
      {"a full tie keeps the first",
       R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":2,"h":2,"x":0,"y":0}]},{"placed":[{"area":1,"w":2,"h":2,"x":0,"y":0}]}]})",
       R"({"index":0,"metric":{"moment":1.0,"maxX":2.0,"maxY":2.0}})"},
  };
  // The index is compared along with the metric, so the tie cases also fix which candidate is
  // kept, not just its score.
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(choose_finish_candidate(policy_request(c.request), kRunning)), c.expected) << c.name;
  }
}

TEST(FinishPolicy, RefusesBadRequestsAndStops) {
  struct Case {
    const char* name;
    const char* request;
    std::string_view expected;
  };
  // Directions are matched by exact case. An empty candidate is refused even when another one
  // could have been chosen. In the overflow case 1e300 × 1e300 exceeds the range of a double, and
  // the answer is an error instead of an infinite metric.
  const Case cases[] = {
      {"capitalised direction", R"({"resMm":1,"direction":"Left","gh":0,"candidates":[{"placed":[{"area":1,"w":1,"h":1,"x":0,"y":0}]}]})",
       kInvalidFinishPolicy},
      {"unknown direction", R"({"resMm":1,"direction":"up","gh":0,"candidates":[{"placed":[{"area":1,"w":1,"h":1,"x":0,"y":0}]}]})",
       kInvalidFinishPolicy},
      {"zero resolution", R"({"resMm":0,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":1,"h":1,"x":0,"y":0}]}]})",
       kInvalidFinishPolicy},
      {"no candidates", R"({"resMm":1,"direction":"left","gh":0,"candidates":[]})", kInvalidFinishPolicy},
      {"an empty candidate after a good one",
       R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":1,"h":1,"x":0,"y":0}]},{"placed":[]}]})",
       kInvalidFinishCandidate},
      {"negative width", R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":-1,"h":1,"x":0,"y":0}]}]})",
       kInvalidFinishPlacement},
      {"overflow", R"({"resMm":1e300,"direction":"area","gh":0,"candidates":[{"placed":[{"area":1,"w":1e300,"h":1e300,"x":0,"y":0}]}]})",
       kFinishMetricOverflow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(choose_finish_candidate(policy_request(c.request), kRunning)), c.expected) << c.name;
  }
  // This request is valid, so the set flag alone decides the answer. The text is kServiceStopped
  // here, where the obstacle step gives kRasterStopped.
  const char* one = R"({"resMm":1,"direction":"left","gh":0,"candidates":[{"placed":[{"area":1,"w":1,"h":1,"x":0,"y":0}]}]})";
  EXPECT_EQ(text_of(choose_finish_candidate(policy_request(one), kStopped)), kServiceStopped);
  // An empty candidate list reads without error in the table above, so it is the unknown key that
  // makes this read fail.
  EXPECT_FALSE(models::read_record<models::finish_policy::Request>(
                   R"({"resMm":1,"direction":"left","gh":0,"candidates":[],"extra":1})")
                   .has_value());
}

}  // namespace
}  // namespace brennholt::raster
