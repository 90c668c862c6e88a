#pragma once
// Tube cutting: straight pieces cut from the remnants on hand and from new stock bars of one
// length, with a saw kerf between neighbouring pieces and an end trim at both ends of a bar.
// First fit, then bounded improvement (bar filling, an exact search for small jobs and merges
// of three stock bars into two), then a verification of the answer.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "records/tube_records.hpp"

namespace brennholt::tubes {

inline constexpr double kTubeEpsilon = 1e-7;

struct WorkingBar {
  std::vector<std::size_t> pieces;  // in placement order
  double stock_length = 0;
  double capacity = 0;
  double used = 0;
  bool is_remnant = false;

  double free_space() const { return capacity - used > 0 ? capacity - used : 0; }
};
using WorkingPlan = std::vector<WorkingBar>;

// max(L − 2·trim, 0) + kerf.
double tube_capacity(double length, double trim, double kerf);

// Best fit: the bar with the least free space that takes `consumption`, first of ties.
std::optional<std::size_t> pick_tube_bar(const std::vector<WorkingBar>& bars, double consumption);

// What the stages share about one call.
struct TubeJob {
  const models::tube_pack::Request& request;
  std::vector<double> consumption;       // per piece: length + kerf
  std::vector<std::size_t> placeable;    // sorted: length descending, lower index first
  std::vector<double> remnants;          // sorted ascending
  double stock_capacity = 0;             // P
};

// Five keys compared in order, smaller is better.
struct TubePlanScore {
  double keys[5] = {};
};
TubePlanScore score_tube_plan(const WorkingPlan& plan, const TubeJob& job);
bool tube_plan_better(const TubePlanScore& candidate, const TubePlanScore& incumbent);

WorkingPlan improve_tube_plan(WorkingPlan first_fit, const TubeJob& job);

std::expected<models::tube_pack::TubePlan, std::string> pack_tube_stock(const models::tube_pack::Request& request);

}  // namespace brennholt::tubes
