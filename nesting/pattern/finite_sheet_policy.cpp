/*
 * Chooses patterns and fits for one finite sheet, working on JSON records and appending its
 * answers to `run.output`. The portfolio run picks a varied lead before taking the list in order,
 * the winner run answers with list positions, and the frame run weighs the fits of two slots
 * against each other. The winner and frame runs validate the whole list first, so a bad record
 * fails them before they write output. Loops that count work through `step_policy_work` end with
 * its status when it fails.
 */
#include "nesting/pattern/finite_sheet_policy.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace brennholt::pattern {
namespace {

constexpr double kClose = 0.000001;
constexpr std::array<std::string_view, 6> kFitSummaryKeys{"count", "capacity", "usedW", "usedH", "density", "angle"};

// The pointer leads into `list` and is null when no record has the slot.
const Json* first_with_slot(const std::vector<Json>& list, std::string_view slot) {
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const Json& r) { return policy_string(r, "slot") == slot; });
  return found == list.end() ? nullptr : &*found;
}

}  // namespace

bool is_clean_angle(double degrees) {
  const double m = std::fmod(std::fmod(degrees, 90) + 90, 90);
  return std::min(m, 90 - m) < kClose;
}

bool check_fit_summaries(const std::vector<Json>& list) {
  return std::any_of(list.begin(), list.end(), [](const Json& record) {
    return std::any_of(kFitSummaryKeys.begin(), kFitSummaryKeys.end(),
                       [&](std::string_view key) { return !std::isfinite(policy_raw_number(record, key)); });
  });
}

bool check_frame_choice_slots(const std::vector<Json>& list) {
  return std::any_of(list.begin(), list.end(), [](const Json& record) {
    const std::string_view slot = policy_string(record, "slot");  // empty when missing or not a text
    return slot != "any" && slot != "clean";
  });
}

double fit_used_area(const Json& record) {
  const double w = policy_raw_number(record, "usedW"), h = policy_raw_number(record, "usedH");
  // An infinite area on either side leaves the gain in `run_frame_choice` at 0.
  if (!std::isfinite(w) || !std::isfinite(h)) return std::numeric_limits<double>::infinity();
  return std::max(w * h, 0.0);
}

bool fit_summary_is_better(const Json& a, const Json& b) {
  const auto read = [](const Json& r, std::string_view key) { return policy_raw_number(r, key); };
  for (std::string_view key : {"capacity", "count"}) {
    const double x = read(a, key), y = read(b, key);
    // With a NaN this is false both ways, so neither record beats the other.
    if (x != y || std::isnan(x) || std::isnan(y)) return x > y;
  }
  for (std::string_view key : {"usedW", "usedH"}) {
    const double x = read(a, key), y = read(b, key);
    if (std::abs(x - y) > kClose) return x < y;
  }
  // Sides that each match within the tolerance can still differ in area: 0.0000005 more width at
  // height 1000 adds 0.0005.
  const double area_a = read(a, "usedW") * read(a, "usedH"), area_b = read(b, "usedW") * read(b, "usedH");
  if (std::abs(area_a - area_b) > kClose) return area_a < area_b;
  return read(a, "density") > read(b, "density");
}

StepStatus run_finite_portfolio(PolicyRun& run, const std::vector<Json>& list, std::uint64_t limit) {
  // The cap is `limit`, except that a limit of 0 becomes 1 for a list with records and stays 0 for
  // an empty one.
  const std::uint64_t cap = std::min<std::uint64_t>(std::max<std::uint64_t>(limit, 1), std::max<std::uint64_t>(limit, list.size()));
  const auto push = [&](const Json& record) { push_portfolio_record(run.output, run.seen, record, cap); };
  const auto plain = [](const Json& r, std::uint64_t copies) { return policy_basis_count(r) == copies && !is_growth_pattern(r); };

  if (const auto single = std::find_if(list.begin(), list.end(), [&](const Json& r) { return plain(r, 1); });
      single != list.end())
    push(*single);
  std::size_t pairs_left = cap < 6 ? 2 : 3;
  for (const Json& record : list) {
    if (pairs_left == 0) break;
    if (!plain(record, 2)) continue;
    push(record);
    --pairs_left;
  }
  if (const auto growth = std::find_if(list.begin(), list.end(), is_growth_pattern); growth != list.end()) push(*growth);
  // This pass offers the records pushed above again, with the same `run.seen` and cap.
  for (const Json& record : list) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    push(record);
  }
  return {};
}

StepStatus run_fit_winners(PolicyRun& run, const std::vector<Json>& list) {
  if (check_fit_summaries(list)) return fail(kInvalidFitSummary);
  std::optional<std::size_t> any, clean;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto status = step_policy_work(run.counter, run.stop); !status) return status;
    // Only a better record replaces the holder, so the earlier one stays on a tie.
    if (!any || fit_summary_is_better(list[i], list[*any])) any = i;
    if (is_clean_angle(policy_raw_number(list[i], "angle")) && (!clean || fit_summary_is_better(list[i], list[*clean])))
      clean = i;
  }
  // Positions index `list`; an empty list gives null for both, and a list without clean angles
  // gives null for `clean`.
  const auto position = [](std::optional<std::size_t> i) { return i ? Json(*i) : Json(nullptr); };
  run.output.push_back(Json{{"any", position(any)}, {"clean", position(clean)}});
  return {};
}

StepStatus run_frame_choice(PolicyRun& run, const std::vector<Json>& list) {
  if (list.size() > 2 || check_frame_choice_slots(list)) return fail(kInvalidFrameChoice);
  const Json* any = first_with_slot(list, "any");
  const Json* clean = first_with_slot(list, "clean");
  if (!any && !clean) return {};
  if (!any || !clean) {
    run.output.push_back(Json{{"slot", any ? "any" : "clean"}});
    return {};
  }
  const double any_angle = policy_number(*any, "angle");
  const double any_count = policy_number(*any, "count"), clean_count = policy_number(*clean, "count");
  // A clean angle settles the choice without comparing counts or areas.
  if (is_clean_angle(any_angle)) {
    run.output.push_back(Json{{"slot", "any"}});
  } else if (any_count > clean_count) {
    run.output.push_back(Json{{"slot", "any"}, {"smartFrameGain", "more-parts"}});
  } else if (clean_count > any_count) {
    run.output.push_back(Json{{"slot", "clean"}, {"smartFrameRejected", true}});
  } else {
    // With equal counts, a clean area of 1000 against 990 gives a gain of 0.01 and the any slot
    // wins; against 997 the gain of 0.003 is below 0.005 and the clean slot stays.
    const double clean_area = fit_used_area(*clean), any_area = fit_used_area(*any);
    double gain = 0;
    if (clean_area > 0 && std::isfinite(clean_area)) gain = std::max((clean_area - any_area) / clean_area, 0.0);
    if (gain >= kSmartFrameThreshold)
      run.output.push_back(Json{{"slot", "any"}, {"smartFrameGain", gain}, {"smartFrameThreshold", kSmartFrameThreshold}});
    else
      run.output.push_back(Json{{"slot", "clean"},
                                {"smartFrameRejected", true},
                                {"smartFrameAltAngle", any_angle},
                                {"smartFrameAltGain", gain},
                                {"smartFrameThreshold", kSmartFrameThreshold}});
  }
  return {};
}

}  // namespace brennholt::pattern
