/*
 * Plans the next probes of the common-axis search: the request is checked, its measured records
 * are ranked, and the mode picks the helper that lists angles. The coarse mode works from the
 * candidate angles alone, while the fine and continuous modes search around the phi of the
 * best-ranked record. No state is kept between calls, so every measurement has to come in with the
 * request.
 */
#include "nesting/raster/common_axis.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster {
namespace {

using models::common_axis::Mode;
using models::common_axis::Request;

constexpr std::size_t kFewAxes = 6;
constexpr double kCoarseTable[] = {0, 30, 60, 90, 120, 150};
constexpr double kSameAxis = 1e-6;
constexpr double kFineWindow = 31;
constexpr double kProbedNearby = 0.25;
constexpr double kContinuousSteps = 1e6;  // per degree: a millionth of a degree

bool finite_all(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Up to six candidates are returned unchanged. With more, the table angles found among them are
// used if at least four match; otherwise six candidates are taken at even index steps.
std::vector<double> coarse_probes(const std::vector<double>& all) {
  if (all.size() <= kFewAxes) return all;
  std::vector<double> probes;
  for (const double angle : kCoarseTable)
    if (std::any_of(all.begin(), all.end(), [&](double a) { return axis_distance(a, angle) < kSameAxis; }))
      probes.push_back(angle);
  if (probes.size() > 3) return probes;
  // With 36 candidates the step is 6 and the indices are 0, 6, 12, 18, 24 and 30.
  const std::size_t step = all.size() / kFewAxes;
  probes.clear();
  for (std::size_t i = 0; i < kFewAxes; ++i) probes.push_back(all[i * step]);
  return probes;
}

std::vector<double> fine_probes(const Request& request, double best) {
  std::vector<double> probes;
  for (const double angle : request.all) {
    if (axis_distance(angle, best) > kFineWindow) continue;
    if (std::any_of(request.first.begin(), request.first.end(),
                    [&](double f) { return axis_distance(angle, f) < kSameAxis; }))
      continue;
    probes.push_back(angle);
  }
  // The order has to be set before the cut, because resize keeps the front of the list.
  axis_angle_order(probes, best);
  if (probes.size() > kFineAxisProbes) probes.resize(kFineAxisProbes);
  return probes;
}

std::vector<double> continuous_probes(const Request& request, double best) {
  std::vector<double> probes, seen;
  // Nine angles one degree apart are folded into half a turn: with best = 2 and k = -4, the value
  // -2 becomes 358 and then 178.
  for (int k = -4; k <= 4; ++k) {
    double h = std::fmod(best + k, 360.0);
    if (h < 0) h += 360.0;
    h = std::fmod(h, 180.0);
    h = std::round(h * kContinuousSteps) / kContinuousSteps;
    if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
    seen.push_back(h);
    if (std::any_of(request.records.begin(), request.records.end(),
                    [&](const auto& record) { return axis_distance(record.phi, h) < kProbedNearby; }))
      continue;
    probes.push_back(h);
  }
  return probes;
}

}  // namespace

std::expected<models::common_axis::AxisResult, std::string> choose_common_axis(const Request& request,
                                                                               const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(std::string(kServiceStopped));
  const bool records_finite = std::all_of(request.records.begin(), request.records.end(), [](const auto& r) {
    return std::isfinite(r.phi) && std::isfinite(r.width) && (!r.density || std::isfinite(*r.density));
  });
  // Checked before ranking, since a NaN compares false with everything and would upset sorting and
  // distance tests.
  if (request.all.size() > kMaxAxisAngles || request.first.size() > kMaxAxisAngles ||
      request.records.size() > kMaxAxisRecords || !finite_all(request.all) || !finite_all(request.first) ||
      !records_finite)
    return std::unexpected(std::string(kInvalidCommonAxis));

  models::common_axis::AxisResult result;
  result.order = axis_record_order(request.records);
  result.needs_fine = request.all.size() > kFewAxes;
  const bool measured = !result.order.empty();
  switch (request.mode) {
    case Mode::coarse:
      result.probes = coarse_probes(request.all);
      break;
    case Mode::fine:
      // Without a ranked record there is no centre to search around, and the probes stay empty.
      if (measured) result.probes = fine_probes(request, request.records[result.order.front()].phi);
      break;
    case Mode::continuous:
      if (measured) result.probes = continuous_probes(request, request.records[result.order.front()].phi);
      break;
    case Mode::winner:
      break;
  }
  if (stop_requested(stop)) return std::unexpected(std::string(kServiceStopped));
  return result;
}

}  // namespace brennholt::raster
