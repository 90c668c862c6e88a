/*
 * Ties the members of the PRE-FILL answer structs to their JSON keys and turns whole lists of
 * answers into text. Each record_layout overload is picked by its type_identity argument, builds
 * its table in a function-local static on the first call, and returns a reference to that same
 * table from then on. Members are bound as template arguments, so a renamed member stops the
 * build, while a mistyped key string still compiles and changes the answer. The write functions
 * hand their list to write_json; the plan, shortlist and engine records have only layouts here.
 */
#include "records/prefill_answer_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
// Passed to each layout below, so a change here alters the strictness of all of them together.
constexpr Strictness kStrict = Strictness::strict;
}

namespace prefill {

// The indices and the revision are given as U64, matching their unsigned members; comp is a nested
// record and not a flat set of keys.
const RecordLayout& record_layout(std::type_identity<NearMiss>) {
  using R = NearMiss;
  static const RecordLayout layout = describe_record<R>(
      "NearMiss", kStrict, required<&R::host_index, U64>("hostIndex"), required<&R::root_index, U64>("rootIndex"),
      required<&R::root_rev, U64>("rootRev"), required<&R::base_angle>("baseAngle"), required<&R::comp>("comp"),
      required<&R::reason>("reason"), required<&R::overflow>("overflow"), required<&R::score>("score"),
      required<&R::material_px>("materialPx"));
  return layout;
}

}  // namespace prefill

namespace prefill_scan {

const RecordLayout& record_layout(std::type_identity<ScanBest>) {
  static const RecordLayout layout =
      describe_record<ScanBest>("ScanBest", kStrict, required<&ScanBest::x>("x"), required<&ScanBest::y>("y"),
                                required<&ScanBest::score>("score"));
  return layout;
}

// cursor, budgetHit and reusedPositionTests drop out when unset, so outside first-fit mode
// positionTests is the first key. Nullable wraps U64 where the member is itself a std::optional.
const RecordLayout& record_layout(std::type_identity<ScanResult>) {
  using R = ScanResult;
  static const RecordLayout layout = describe_record<R>(
      "ScanResult", kStrict, omitted_when_unset<&R::cursor, Nullable<U64>>("cursor"),
      omitted_when_unset<&R::budget_hit>("budgetHit"), required<&R::position_tests, U64>("positionTests"),
      required<&R::fit>("fit"), optional<&R::best>("best"),
      omitted_when_unset<&R::reused_position_tests, Nullable<U64>>("reusedPositionTests"));
  return layout;
}

// A ScanResult does not name its variant, so the position in the vector is what links an answer to
// it; keep the order.
std::string write_scan_results(const std::vector<ScanResult>& results) { return write_json(results); }

}  // namespace prefill_scan

namespace prefill_windows {

// Both ends of a window count: minX 10 with maxX 14 covers five positions. An unset
// multiHoleFallback loses its key.
const RecordLayout& record_layout(std::type_identity<WindowCandidate>) {
  using R = WindowCandidate;
  static const RecordLayout layout = describe_record<R>(
      "WindowCandidate", kStrict, required<&R::min_x>("minX"), required<&R::min_y>("minY"), required<&R::max_x>("maxX"),
      required<&R::max_y>("maxY"), optional<&R::comp>("comp"), required<&R::tight>("tight"), required<&R::fill>("fill"),
      omitted_when_unset<&R::multi_hole_fallback>("multiHoleFallback"));
  return layout;
}

// multiHoleFallback is required here, unlike the key of the same name in a window, so false is
// stated too.
const RecordLayout& record_layout(std::type_identity<WindowsResult>) {
  using R = WindowsResult;
  static const RecordLayout layout =
      describe_record<R>("WindowsResult", kStrict, required<&R::windows>("windows"),
                         optional<&R::near_miss>("nearMiss"), required<&R::multi_hole_fallback>("multiHoleFallback"));
  return layout;
}

std::string write_windows_results(const std::vector<WindowsResult>& results) { return write_json(results); }

}  // namespace prefill_windows

namespace prefill_pairs {

// componentIndex has meaning only together with candidateIndex, because it counts within that
// candidate's host.
const RecordLayout& record_layout(std::type_identity<PairRow>) {
  using R = PairRow;
  static const RecordLayout layout =
      describe_record<R>("PairRow", kStrict, required<&R::candidate_index, Usize>("candidateIndex"),
                         required<&R::component_index, Usize>("componentIndex"), required<&R::angles>("angles"),
                         required<&R::score>("score"));
  return layout;
}

std::string write_pair_rows(const std::vector<PairRow>& rows) { return write_json(rows); }

}  // namespace prefill_pairs

namespace host_occupancy {

// Runs are bare arrays without keys, so the order of the three numbers carries the meaning: 4, 9,
// 2 is columns 4 to 9, six in all, under two placements.
std::string write_occupancy(const OccupancyRows& rows) { return write_json(rows); }

}  // namespace host_occupancy

namespace prefill_plan {

// ListOf gives the integer kind for the elements; their order is part of the answer.
const RecordLayout& record_layout(std::type_identity<PrefillPlan>) {
  using R = PrefillPlan;
  static const RecordLayout layout = describe_record<R>(
      "PrefillPlan", kStrict, required<&R::indices, ListOf<Usize>>("indices"),
      required<&R::candidate_pairs, U64>("candidatePairs"), required<&R::prefilter_skipped, U64>("prefilterSkipped"));
  return layout;
}

}  // namespace prefill_plan

namespace prefill_nearmiss {

// uniqueCount is its own field, since the capped list cannot show a count above 80.
const RecordLayout& record_layout(std::type_identity<NearMissShortlist>) {
  using R = NearMissShortlist;
  static const RecordLayout layout =
      describe_record<R>("NearMissShortlist", kStrict, required<&R::indices, ListOf<Usize>>("indices"),
                         required<&R::unique_count, U64>("uniqueCount"));
  return layout;
}

}  // namespace prefill_nearmiss

namespace prefill_engine {

// The targets are signed members and so are not marked U64, unlike the two indices.
const RecordLayout& record_layout(std::type_identity<Action>) {
  using R = Action;
  static const RecordLayout layout = describe_record<R>(
      "Action", kStrict, required<&R::root_index, U64>("rootIndex"), required<&R::host_index, U64>("hostIndex"),
      required<&R::angle>("angle"), required<&R::target_x>("targetX"), required<&R::target_y>("targetY"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<State>) {
  using R = State;
  static const RecordLayout layout = describe_record<R>(
      "State", kStrict, required<&R::index, U64>("index"), optional<&R::parent, Nullable<U64>>("parent"),
      required<&R::rev, U64>("rev"), required<&R::x>("x"), required<&R::y>("y"), required<&R::w, U64>("w"),
      required<&R::h, U64>("h"), required<&R::dw, U64>("dw"), required<&R::dh, U64>("dh"));
  return layout;
}

// The last two keys are dropped for an unset optional, and an optional holding 0 is still set, so
// a zero count has to be left unset by whoever fills the record.
const RecordLayout& record_layout(std::type_identity<Stats>) {
  using R = Stats;
  static const RecordLayout layout = describe_record<R>(
      "Stats", kStrict, required<&R::angles>("angles"), required<&R::search_mode>("searchMode"),
      required<&R::res_mm>("resMm"), required<&R::passes, U64>("passes"),
      required<&R::variant_builds, U64>("variantBuilds"), required<&R::position_tests, U64>("positionTests"),
      required<&R::candidate_pairs, U64>("candidatePairs"), required<&R::prefilter_skipped, U64>("prefilterSkipped"),
      required<&R::component_windows, U64>("componentWindows"),
      required<&R::multi_hole_fallbacks, U64>("multiHoleFallbacks"), required<&R::accepted_by_angle>("acceptedByAngle"),
      required<&R::near_misses>("nearMisses"), required<&R::near_miss_count, U64>("nearMissCount"),
      omitted_when_unset<&R::reused_position_tests, Nullable<U64>>("reusedPositionTests"),
      omitted_when_unset<&R::scan_cache_hits, Nullable<U64>>("scanCacheHits"));
  return layout;
}

// Actions, states and stats are nested records, so a key changed in one of their layouts changes
// this reply as well.
const RecordLayout& record_layout(std::type_identity<Reply>) {
  static const RecordLayout layout =
      describe_record<Reply>("Reply", kStrict, required<&Reply::actions>("actions"), required<&Reply::states>("states"),
                             required<&Reply::stats>("stats"));
  return layout;
}

}  // namespace prefill_engine

}  // namespace brennholt::models
