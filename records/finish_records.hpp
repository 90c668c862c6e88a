#pragma once
// Records of the two commands of the Finish post-pass: the answer of `native_finish_obstacles`
// (its request is `finish_obstacles::Request` of fresh_records.hpp) and the request and answer
// of `native_finish_policy`, which scores candidate plans by a direction and picks the best.
// Requests are strict; answers are written back.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "records/record_layout.hpp"
#include "records/run_rows.hpp"

namespace brennholt::models::finish_obstacles {

// The blocked pixels of the packing box: GH rows of merged runs within 0 … GW − 1.
struct FinishObstacles {
  RunRows blocked_runs;
};
const RecordLayout& record_layout(std::type_identity<FinishObstacles>);

}  // namespace brennholt::models::finish_obstacles

namespace brennholt::models::finish_policy {

// One placed rectangle in pixels (rows grow downward), weighted by the item's area in mm².
struct Placement {
  double area = 0;
  double w = 0;
  double h = 0;
  double x = 0;
  double y = 0;
};
const RecordLayout& record_layout(std::type_identity<Placement>);

struct Candidate {
  std::vector<Placement> placed;
};
const RecordLayout& record_layout(std::type_identity<Candidate>);

struct Request {
  double res_mm = 0;
  std::string direction;  // "left", "down" or "area"; checked by the operation
  double gh = 0;
  std::vector<Candidate> candidates;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct Metric {
  double moment = 0;
  double max_x = 0;
  double max_y = 0;
};
const RecordLayout& record_layout(std::type_identity<Metric>);

struct Choice {
  std::uint64_t index = 0;
  Metric metric;
};
const RecordLayout& record_layout(std::type_identity<Choice>);

}  // namespace brennholt::models::finish_policy
