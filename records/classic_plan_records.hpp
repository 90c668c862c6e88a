#pragma once
// The answers and events of `native_fullnest_classic`: its plans (one complete layout each)
// and its statistics. Written only. A placement is written without the item's area, which
// the run keeps for its orders.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/fresh_plan_records.hpp"

namespace brennholt::models::fullnest_classic {

struct Plan {
  std::vector<fullnest_fresh::Placement> placed;  // in placement order
  std::int32_t used_w = 0;
  std::uint64_t tests = 0;
  std::uint64_t run = 0;       // fresh pass, or loop iteration of a repair
  std::string kind = "fresh";  // or "repair"
  bool complete = true;
  double frontier = 0;                   // lower is better; +infinity is written null
  std::optional<std::string> signature;  // `_sig`, set when the plan enters the pool
};

struct Stats {
  std::optional<Plan> best;
  std::uint64_t completed = 0;
  std::uint64_t total_tests = 0;
  std::uint64_t worker_index = 0;
  std::uint64_t fresh_layouts = 0;
  std::uint64_t repair_attempts = 0;
  std::uint64_t repair_accepted = 0;
};

// {placed, usedW, tests, run, kind, complete, frontier, _sig}, `_sig` left out while unset.
std::string write_classic_plan(const Plan& plan);
// The answer: {type "done", best, completed, totalTests, workerIndex, freshLayouts,
// repairAttempts, repairAccepted}.
std::string write_classic_stats(const Stats& stats);
// The event record {type "best", plan, the counters}.
std::string write_classic_best_event(const Stats& stats);
// The event record {type "partial", plan}: the plan so far without `kind` and `frontier`.
std::string write_classic_partial_event(const Plan& plan);

}  // namespace brennholt::models::fullnest_classic
