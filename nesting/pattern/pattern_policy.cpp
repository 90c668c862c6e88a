/*
 * Decides which records of a list survive, by the rules of the requested mode. The limits and
 * every record are checked first; then one mode function orders the list as it needs and appends
 * the survivors to the run's output. Near repeats are dropped either by measured distance, with a
 * point index to find candidates, or by a key remembered in the run. Checking and choosing draw on
 * one work counter, and each counted step also reads the stop flag, so either can end the run with
 * an error in place of a partial answer.
 */
#include "nesting/pattern/pattern_policy.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "nesting/pattern/detail/near_points.hpp"
#include "nesting/pattern/finite_sheet_policy.hpp"

namespace brennholt::pattern {
namespace {

constexpr std::array<std::string_view, 2> kPairKeys{"score", "density"};
constexpr std::array<std::string_view, 3> kFinalKeys{"score", "tileDensity", "density"};
// Passed where the mode trims the output itself after its appends.
constexpr std::uint64_t kNoCap = std::numeric_limits<std::uint64_t>::max();

// Integers are compared in their own type: an unsigned value above the signed range would turn
// negative if read as signed. Testing both signed bounds also avoids negating the smallest 64-bit
// value, which overflows.
bool number_is_valid(const Json& value) {
  if (value.is_number_integer() && value.is_number_unsigned())
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxPolicyNumber);
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    return v >= -static_cast<std::int64_t>(kMaxPolicyNumber) && v <= static_cast<std::int64_t>(kMaxPolicyNumber);
  }
  const double v = value.get<double>();
  return std::isfinite(v) && std::abs(v) <= kMaxPolicyNumber;
}

// A distance that is not a number counts as near.
bool within(double distance, double bound) { return !(distance > bound); }

// Bucket of a pair's angle: R(angle / 10) saturated to 64 bits; a NaN angle falls in 0.
std::int64_t angle_bucket(double angle) {
  const double bucket = policy_round(angle / 10);
  if (std::isnan(bucket)) return 0;
  // Casting a double outside the 64-bit range is undefined, so both ends are caught first. The
  // literal here rounds to 2^63, the first value that no longer fits, hence the inclusive test.
  if (bucket >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (bucket <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(bucket);
}

// Both gaps must be within bounds, and a gap that is NaN passes. With equal angles, centres (10,
// 0) and (11, 1) are 1.41 apart and close; (10, 0) and (11, 1.2) are 1.56 apart and not.
bool pairs_are_close(const Json& kept, const Json& pair) {
  const double angle_gap = std::abs(policy_raw_number(kept, "angle") - policy_raw_number(pair, "angle"));
  const double centre_gap = std::hypot(policy_raw_number(kept, "dcx") - policy_raw_number(pair, "dcx"),
                                       policy_raw_number(kept, "dcy") - policy_raw_number(pair, "dcy"));
  return within(angle_gap, 0.45) && within(centre_gap, 1.5);
}

// The pairs kept so far, found by centre: a pair whose centre is not a number is near every
// kept pair of near angle, and every pair is near a kept one whose centre is not a number.
class KeptPairs {
 public:
  // The index radius has to match the centre bound in pairs_are_close; a smaller one could miss
  // close pairs.
  explicit KeptPairs(const std::vector<Json>& output) : output_(output), centres_(1.5) {}

  bool any_close(const Json& pair) const {
    const double x = policy_raw_number(pair, "dcx"), y = policy_raw_number(pair, "dcy");
    const auto close_to = [&](std::size_t i) { return pairs_are_close(output_[i], pair); };
    // Without a position there is nothing to look up, so the whole output is scanned and the angle
    // alone decides.
    if (std::isnan(x) || std::isnan(y))
      return std::any_of(output_.begin(), output_.end(), [&](const Json& k) { return pairs_are_close(k, pair); });
    return centres_.any(x, y, close_to) || std::any_of(unmeasured_.begin(), unmeasured_.end(), close_to);
  }

  // The pair just appended to the output.
  void add_last() {
    // Must follow each append at once: it reads the last element, and a pair left unregistered
    // would not be found by later lookups.
    const std::size_t i = output_.size() - 1;
    const double x = policy_raw_number(output_[i], "dcx"), y = policy_raw_number(output_[i], "dcy");
    if (std::isnan(x) || std::isnan(y)) unmeasured_.push_back(i);
    else centres_.add(x, y, i);
  }

 private:
  // Pairs are remembered by index, which survives reallocation of the output; the output must not
  // be reordered or shortened while this object is in use.
  const std::vector<Json>& output_;
  detail::NearPoints centres_;
  // Output indices of kept pairs whose centre is NaN; they are compared with every candidate.
  std::vector<std::size_t> unmeasured_;
};

// Works in two passes over the sorted list. The first takes at most two pairs per angle bucket, so
// that one direction cannot fill the pool; the second fills the remaining places without that cap.
// Of three well separated pairs at 90 degrees, all in bucket 9, the third has to wait for the
// second pass.
StepStatus run_pair_pool(PolicyRun& run, std::vector<Json>& list, std::uint64_t limit) {
  sort_policy_by_keys(list, kPairKeys);
  std::unordered_map<std::int64_t, int> per_bucket;
  std::vector<bool> taken(list.size(), false);
  KeptPairs kept(run.output);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    const std::int64_t bucket = angle_bucket(policy_raw_number(list[i], "angle"));
    if (per_bucket[bucket] >= 2 || kept.any_close(list[i])) continue;
    run.output.push_back(list[i]);
    kept.add_last();
    taken[i] = true;
    ++per_bucket[bucket];
    if (run.output.size() >= limit) break;
  }
  // The second pass tests the limit only after an append, so entering it with a full output could
  // add one pair too many.
  if (run.output.size() >= limit) return {};
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    if (taken[i] || kept.any_close(list[i])) continue;
    run.output.push_back(list[i]);
    kept.add_last();
    if (run.output.size() >= limit) break;
  }
  return {};
}

bool patterns_are_close(const Json& kept, const Json& pattern) {
  const auto gap = [](PolicyPoint a, PolicyPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
  return gap(policy_vector(kept, "v1"), policy_vector(pattern, "v1")) <= 3 &&
         gap(policy_vector(kept, "v2"), policy_vector(pattern, "v2")) <= 3 &&
         gap(second_basis_centre(kept), second_basis_centre(pattern)) <= 2;
}

StepStatus run_angle_local(PolicyRun& run, std::vector<Json>& list, std::uint64_t limit) {
  sort_policy_by_probe(list);
  // The radius equals the v1 bound of patterns_are_close, so lookup by v1 alone finds every
  // candidate that test could accept.
  detail::NearPoints kept_v1(3);
  for (Json& pattern : list) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    // Read before the record is moved into the output, because the index needs it afterwards.
    const PolicyPoint v1 = policy_vector(pattern, "v1");
    if (kept_v1.any(v1.x, v1.y, [&](std::size_t i) { return patterns_are_close(run.output[i], pattern); })) continue;
    run.output.push_back(std::move(pattern));
    kept_v1.add(v1.x, v1.y, run.output.size() - 1);
    if (run.output.size() >= limit) break;
  }
  return {};
}

// Takes the first 12 of the sorted list, then for each requested angle the first record within
// 0.51 of it, so that angles with weaker scores are still represented. The cut to 18 comes last
// and hits the later angles: 12 leaders and 8 new matches make 20, and the last two go.
StepStatus run_angle_portfolio(PolicyRun& run, std::vector<Json>& list, const std::vector<double>& angles) {
  constexpr std::size_t kLeading = 12, kKept = 18;
  sort_policy_by_probe(list);
  for (std::size_t i = 0; i < std::min(kLeading, list.size()); ++i)
    pattern_policy_dedup_key(run.output, run.seen, list[i], kNoCap, false);
  for (double angle : angles) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    const auto match = std::find_if(list.begin(), list.end(), [&](const Json& p) {
      return std::abs(policy_number(p, "relativeAngle") - angle) < 0.51;
    });
    if (match != list.end()) pattern_policy_dedup_key(run.output, run.seen, *match, kNoCap, false);
  }
  if (run.output.size() > kKept) run.output.resize(kKept);
  return {};
}

// Keyed appends of the ordered list until the output holds `limit` records.
StepStatus append_keyed(PolicyRun& run, std::vector<Json>& ordered, std::uint64_t limit, bool tag) {
  // Records already in the output count towards the limit, as after the reserved picks of
  // run_final.
  for (Json& pattern : ordered) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    pattern_policy_dedup_key(run.output, run.seen, std::move(pattern), limit, tag);
    if (run.output.size() >= limit) break;
  }
  return {};
}

// Reserves places for variety before filling up by rank: one record from each of two sources, one
// with a single basis and five with two. That is at most 8 records, so a limit of 12 leaves at
// least 4 places to plain rank.
StepStatus run_final(PolicyRun& run, std::vector<Json>& list, std::uint64_t limit) {
  sort_policy_by_keys(list, kFinalKeys);
  const auto pick_first = [&](auto wanted, std::size_t count) {
    // Reads without moving, since the closing keyed append walks the same list again.
    for (const Json& pattern : list) {
      if (count == 0) return;
      if (!wanted(pattern)) continue;
      pattern_policy_dedup_key(run.output, run.seen, pattern, limit, true);
      // The count drops even if the key was already present, so a record picked earlier can use up
      // a place here without lengthening the output.
      --count;
    }
  };
  const auto source_holds = [](std::string_view text) {
    return [text](const Json& p) { return policy_string(p, "source").find(text) != std::string_view::npos; };
  };
  pick_first(source_holds("ANGLE16"), 1);
  pick_first(source_holds("FREE GROWTH"), 1);
  pick_first([](const Json& p) { return policy_basis_count(p) == 1; }, 1);
  pick_first([](const Json& p) { return policy_basis_count(p) == 2; }, 5);
  return append_keyed(run, list, limit, true);
}

// Answers bare angles, not records. Records are grouped by exactly equal angle, each group is
// rated by its best score, and the five best groups are taken.
StepStatus run_preferred(PolicyRun& run, const std::vector<Json>& list, const std::vector<double>& angles) {
  constexpr std::size_t kBestGroups = 5, kAnswered = 6;
  std::vector<PreferredAngle> groups;
  // Holds positions in the group list, not pointers, because that list grows during the loop.
  std::unordered_map<double, std::size_t> group_of;
  for (const Json& pattern : list) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    const double angle = policy_number(pattern, "relativeAngle"), score = policy_probe_score(pattern);
    const auto [found, added] = group_of.try_emplace(angle, groups.size());
    if (added) groups.push_back({angle, score});
    else if (score > groups[found->second].best_score) groups[found->second].best_score = score;
  }
  sort_preferred_angles(groups);
  std::vector<double> chosen;
  for (std::size_t i = 0; i < std::min(kBestGroups, groups.size()); ++i) chosen.push_back(groups[i].angle);
  const auto near_half_turn = [](double a) { return std::abs(a - 180) < 0.51; };
  // A half turn joins unless the request or the chosen groups already have one within 0.51; 179.6
  // counts as one. Five groups plus this angle just fill the six places answered.
  if (std::none_of(angles.begin(), angles.end(), near_half_turn) &&
      std::none_of(chosen.begin(), chosen.end(), near_half_turn))
    chosen.push_back(180);
  // Reached only with an empty list and a half turn among the requested angles, since otherwise
  // something was chosen above.
  if (chosen.empty()) chosen.assign(angles.begin(), angles.begin() + static_cast<std::ptrdiff_t>(std::min(kAnswered, angles.size())));
  for (std::size_t i = 0; i < std::min(kAnswered, chosen.size()); ++i) run.output.emplace_back(chosen[i]);
  return {};
}

// Thins the pairs in the order given and sorts only the survivors, so between two near pairs the
// earlier one stays whatever their scores. With (0, 0) kept, (2, 0) is dropped and (2.1, 0) stays.
StepStatus run_refit_pool(PolicyRun& run, std::vector<Json>& list) {
  constexpr std::size_t kKept = 5;
  constexpr double kNear = 2;
  // A centre that is not a number is near every other: once such a pair is kept, none follows.
  detail::NearPoints kept(kNear);
  bool kept_unmeasured = false;
  for (Json& pair : list) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    const double x = policy_raw_number(pair, "dcx"), y = policy_raw_number(pair, "dcy");
    const bool measured = !std::isnan(x) && !std::isnan(y);
    // The first pair is kept even without a measurable centre.
    const bool close = !run.output.empty() &&
                       (kept_unmeasured || !measured || kept.any(x, y, [&](std::size_t i) {
                          return within(std::hypot(policy_raw_number(run.output[i], "dcx") - x,
                                                   policy_raw_number(run.output[i], "dcy") - y),
                                        kNear);
                        }));
    if (close) continue;
    run.output.push_back(std::move(pair));
    if (measured) kept.add(x, y, run.output.size() - 1);
    else kept_unmeasured = true;
  }
  // Sorting has to wait until the loop is done, because the point index refers to output
  // positions.
  sort_policy_by_keys(run.output, kPairKeys);
  if (run.output.size() > kKept) run.output.resize(kKept);
  return {};
}

// The angle portfolio, preferred and refit modes are not given the request's limit; they stop at
// their own 18, 6 and 5.
StepStatus run_mode(PolicyRun& run, PolicyRequest& request) {
  std::vector<Json>& list = request.list;
  const std::uint64_t limit = request.limit;
  switch (request.mode) {
    case Mode::pair_pool:
      return run_pair_pool(run, list, limit);
    case Mode::angle_local:
      return run_angle_local(run, list, limit);
    case Mode::angle_portfolio:
      return run_angle_portfolio(run, list, request.rel_angles);
    case Mode::continuation:
      sort_policy_by_probe(list);
      return append_keyed(run, list, limit, false);
    case Mode::merge_angle:
      sort_policy_by_probe_or_score(list);
      return append_keyed(run, list, limit, false);
    case Mode::final:
      return run_final(run, list, limit);
    case Mode::preferred:
      return run_preferred(run, list, request.rel_angles);
    case Mode::refit_pool:
      return run_refit_pool(run, list);
    case Mode::finite_portfolio:
      return run_finite_portfolio(run, list, limit);
    case Mode::frame_choice:
      return run_frame_choice(run, list);
    case Mode::fit_winners:
      return run_fit_winners(run, list);
  }
  return {};
}

}  // namespace

// A raised stop flag is reported ahead of a spent budget. The step that lands exactly on the limit
// still passes; the next one fails.
StepStatus step_policy_work(std::uint64_t& counter, const StopFlag& stop) {
  ++counter;
  if (stop_requested(stop)) return fail(kPatternStopped);
  if (counter > kPolicyWorkLimit) return fail(kPolicyWorkExceeded);
  return {};
}

// Walks a value depth first and charges one step per value: {"v1": [3, 4]} costs four, for the
// object, the array and two numbers. The depth test comes before any descent and so bounds the
// recursion. Booleans and nulls pass with no further check.
StepStatus check_policy_value(const Json& value, std::size_t depth, std::uint64_t& counter, const StopFlag& stop) {
  if (auto status = step_policy_work(counter, stop); !status) return status;
  if (depth > kMaxPolicyDepth) return fail(kPolicyRecordTooDeep);
  if (value.is_number()) return number_is_valid(value) ? StepStatus{} : fail(kInvalidPolicyNumber);
  if (value.is_string()) return value.get_ref<const std::string&>().size() > kMaxPolicyString ? fail(kPolicyStringTooLarge) : StepStatus{};
  if (value.is_array()) {
    const auto& elements = value.get_ref<const Json::array_t&>();
    // Sizes are tested before the elements are walked, so an oversized array fails without
    // spending work on its contents.
    if (elements.size() > kMaxPolicyArray) return fail(kPolicyArrayTooLarge);
    for (const Json& element : elements)
      if (auto status = check_policy_value(element, depth + 1, counter, stop); !status) return status;
  } else if (value.is_object()) {
    const auto& entries = value.get_ref<const Json::object_t&>();
    if (entries.size() > kMaxPolicyObject) return fail(kPolicyRecordTooLarge);
    for (const auto& entry : entries)
      if (auto status = check_policy_value(entry.second, depth + 1, counter, stop); !status) return status;
  }
  return {};
}

// The whole list is checked before the mode runs, so one bad record fails the request even if the
// mode would never have reached it.
std::expected<std::vector<Json>, std::string> evaluate_pattern_policy(PolicyRequest request, const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  const bool angles_valid = std::all_of(request.rel_angles.begin(), request.rel_angles.end(),
                                        [](double a) { return std::isfinite(a) && std::abs(a) <= kMaxPolicyAngle; });
  if (request.list.size() > kMaxPolicyRecords || request.limit > kMaxPolicyLimit ||
      request.rel_angles.size() > kMaxPolicyAngles || !angles_valid)
    return fail(kInvalidPolicyLimits);
  PolicyRun run(stop);
  for (const Json& record : request.list) {
    if (!record.is_object()) return fail(kInvalidPolicyRecord);
    if (auto status = check_policy_value(record, 0, run.counter, stop); !status) return std::unexpected(status.error());
  }
  if (auto status = run_mode(run, request); !status) return std::unexpected(status.error());
  // A member is not moved implicitly on return; without the explicit move every record would be
  // copied.
  return std::move(run.output);
}

}  // namespace brennholt::pattern
