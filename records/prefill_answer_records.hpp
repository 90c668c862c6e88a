#pragma once
// The answers of the PRE-FILL commands and of the host occupancy measure: scan results,
// host windows with their near misses, fine pairs, occupancy rows, the PRE-FILL plan, the
// near-miss shortlist, and the PRE-FILL engine's reply with its actions, states and counters.
// Written only; keys in the order the pages read them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/prefill_records.hpp"
#include "records/record_layout.hpp"

namespace brennholt::models::prefill {

// A host hole component that nearly took a cluster: "bbox" when the cluster's box overflows
// the component's box, "shape" when the box fits but the material does not.
struct NearMiss {
  std::uint64_t host_index = 0;
  std::uint64_t root_index = 0;
  std::uint64_t root_rev = 0;
  double base_angle = 0;
  Component comp;
  std::string reason;
  double overflow = 0;
  double score = 0;
  double material_px = 0;
};
const RecordLayout& record_layout(std::type_identity<NearMiss>);

}  // namespace brennholt::models::prefill

namespace brennholt::models::prefill_scan {

struct ScanBest {
  std::int64_t x = 0;  // sheet position of the variant's top-left
  std::int64_t y = 0;
  double score = 0;  // x × 1,000,000 + y
  friend bool operator==(const ScanBest&, const ScanBest&) = default;
};
const RecordLayout& record_layout(std::type_identity<ScanBest>);

// One per variant. `cursor` and `budget_hit` are set in first-fit mode only; a
// `reused_position_tests` of 0 is left unset.
struct ScanResult {
  std::optional<std::uint64_t> cursor;
  std::optional<bool> budget_hit;
  std::uint64_t position_tests = 0;
  bool fit = false;
  std::optional<ScanBest> best;
  std::optional<std::uint64_t> reused_position_tests;
  friend bool operator==(const ScanResult&, const ScanResult&) = default;
};
const RecordLayout& record_layout(std::type_identity<ScanResult>);

std::string write_scan_results(const std::vector<ScanResult>& results);

}  // namespace brennholt::models::prefill_scan

namespace brennholt::models::prefill_windows {

// An inclusive range of sheet positions of a variant's top-left.
struct WindowCandidate {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  std::optional<prefill::Component> comp;  // null: a window over the whole host
  double tight = 0;
  double fill = 0;
  std::optional<bool> multi_hole_fallback;  // written only when true
};
const RecordLayout& record_layout(std::type_identity<WindowCandidate>);

struct WindowsResult {
  std::vector<WindowCandidate> windows;
  std::optional<prefill::NearMiss> near_miss;
  bool multi_hole_fallback = false;
};
const RecordLayout& record_layout(std::type_identity<WindowsResult>);

std::string write_windows_results(const std::vector<WindowsResult>& results);

}  // namespace brennholt::models::prefill_windows

namespace brennholt::models::prefill_pairs {

struct PairRow {
  std::size_t candidate_index = 0;
  std::size_t component_index = 0;  // into the candidate's host's components
  std::vector<double> angles;       // accepted, degrees
  double score = 0;
};
const RecordLayout& record_layout(std::type_identity<PairRow>);

std::string write_pair_rows(const std::vector<PairRow>& rows);

}  // namespace brennholt::models::prefill_pairs

namespace brennholt::models::host_occupancy {

// start column, end column (inclusive), count of covering placements.
using OccupancyRun = std::array<std::uint32_t, 3>;
using OccupancyRows = std::vector<std::vector<OccupancyRun>>;

std::string write_occupancy(const OccupancyRows& rows);

}  // namespace brennholt::models::host_occupancy

namespace brennholt::models::prefill_plan {

struct PrefillPlan {
  std::vector<std::size_t> indices;  // positions in the records, in visiting order
  std::uint64_t candidate_pairs = 0;
  std::uint64_t prefilter_skipped = 0;
};
const RecordLayout& record_layout(std::type_identity<PrefillPlan>);

}  // namespace brennholt::models::prefill_plan

namespace brennholt::models::prefill_nearmiss {

struct NearMissShortlist {
  std::vector<std::size_t> indices;  // positions in the entries, best first, at most 80
  std::uint64_t unique_count = 0;
};
const RecordLayout& record_layout(std::type_identity<NearMissShortlist>);

}  // namespace brennholt::models::prefill_nearmiss

namespace brennholt::models::prefill_engine {

// One placement: the cluster of `root_index`, turned by `angle`, with its box's top-left at
// the target, into the holes of `host_index`.
struct Action {
  std::uint64_t root_index = 0;
  std::uint64_t host_index = 0;
  double angle = 0;
  std::int64_t target_x = 0;
  std::int64_t target_y = 0;
  friend bool operator==(const Action&, const Action&) = default;
};
const RecordLayout& record_layout(std::type_identity<Action>);

struct State {
  std::uint64_t index = 0;
  std::optional<std::uint64_t> parent;
  std::uint64_t rev = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  std::uint64_t dw = 0;
  std::uint64_t dh = 0;
  friend bool operator==(const State&, const State&) = default;
};
const RecordLayout& record_layout(std::type_identity<State>);

struct Stats {
  std::vector<double> angles;
  std::string search_mode;  // "fast" or "full"
  double res_mm = 0;
  std::uint64_t passes = 0;
  std::uint64_t variant_builds = 0;
  std::uint64_t position_tests = 0;
  std::uint64_t candidate_pairs = 0;
  std::uint64_t prefilter_skipped = 0;
  std::uint64_t component_windows = 0;
  std::uint64_t multi_hole_fallbacks = 0;
  nlohmann::json accepted_by_angle = nlohmann::json::object();  // "90" → placements; keys in text order
  std::vector<prefill::NearMiss> near_misses;
  std::uint64_t near_miss_count = 0;
  std::optional<std::uint64_t> reused_position_tests;  // left out while 0
  std::optional<std::uint64_t> scan_cache_hits;        // left out while 0
};
const RecordLayout& record_layout(std::type_identity<Stats>);

struct Reply {
  std::vector<Action> actions;
  std::vector<State> states;
  Stats stats;
};
const RecordLayout& record_layout(std::type_identity<Reply>);

}  // namespace brennholt::models::prefill_engine
