/*
 * Checks summary records one by one and turns them into a list of record indices in visiting
 * order. A request holds either hosts, of which those with hole pixels are kept, or the candidates
 * for one host, of which the oversized ones are counted and dropped. The plan refers to records by
 * position, so its indices only make sense with the same record list. Sorting is left to the
 * shared order functions, after filtering.
 */
#include "nesting/raster/prefill_plan.hpp"

#include <cmath>

#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster {
namespace {

using models::prefill_plan::Candidates;
using models::prefill_plan::Hosts;
using models::prefill_plan::PrefillPlan;

constexpr double kMaxArea = 1e15;
constexpr double kMaxWidth = 1e9;
constexpr std::uint64_t kMaxPixels = 1'000'000'000'000;
constexpr std::size_t kRecordPollPeriod = 512;

std::string text(std::string_view value) { return std::string(value); }

bool finite_in(double value, double high) { return std::isfinite(value) && value >= 0 && value <= high; }

std::expected<PrefillPlan, std::string> plan_hosts(const Hosts& hosts, const CancelFlag& stop) {
  if (hosts.records.size() > kMaxPlanRecords) return std::unexpected(text(kPlanHostLimit));
  PrefillPlan plan;
  for (std::size_t i = 0; i < hosts.records.size(); ++i) {
    // The test also holds for record 0, so even a short list reads the flag once.
    if (i % kRecordPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    const auto& host = hosts.records[i];
    if (!finite_in(host.area, kMaxArea) || host.hole_pixels > kMaxPixels)
      return std::unexpected(text(kInvalidPlanHost));
    // A host without hole pixels is still validated, but gets no place in the plan.
    if (host.hole_pixels > 0) plan.indices.push_back(i);
  }
  host_plan_order(hosts.records, plan.indices);
  return plan;
}

std::expected<PrefillPlan, std::string> plan_candidates(const Candidates& request, const CancelFlag& stop) {
  if (request.records.size() > kMaxPlanRecords || request.hole_pixels > kMaxPixels ||
      !finite_in(request.host_area, kMaxArea))
    return std::unexpected(text(kInvalidPlanCandidates));
  PrefillPlan plan;
  for (std::size_t i = 0; i < request.records.size(); ++i) {
    if (i % kRecordPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    const auto& candidate = request.records[i];
    if (!finite_in(candidate.area, kMaxArea) || !finite_in(candidate.w, kMaxWidth) ||
        candidate.material_px > kMaxPixels)
      return std::unexpected(text(kInvalidPlanCandidate));
    // Equal area is already too large: for a host area of 500, a candidate of 500 is skipped and
    // one of 499 stays. Material is compared with the hole pixels in fast mode only.
    if (candidate.area >= request.host_area || (request.fast_mode && candidate.material_px > request.hole_pixels))
      ++plan.prefilter_skipped;
    else
      plan.indices.push_back(i);
  }
  candidate_plan_order(request.records, plan.indices);
  // Counts the skipped records as well.
  plan.candidate_pairs = request.records.size();
  return plan;
}

}  // namespace

std::expected<PrefillPlan, std::string> plan_prefill(const models::prefill_plan::Request& request,
                                                     const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  auto plan = std::holds_alternative<Hosts>(request.variant)
                  ? plan_hosts(std::get<Hosts>(request.variant), stop)
                  : plan_candidates(std::get<Candidates>(request.variant), stop);
  // An error from planning is kept as it is; the late stop test replaces only a finished plan.
  if (plan && stop_requested(stop)) return std::unexpected(stopped_text());
  return plan;
}

}  // namespace brennholt::raster
