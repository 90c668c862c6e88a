/*
 * Validates the whole request first, then matches each candidate against the components of its
 * host, and finally ranks the surviving pairs and cuts them to the requested count. The near_miss
 * flag selects the rules: without it the request's shared angles apply and the component with the
 * highest ratio wins, while with it each candidate brings its own angles and score. Because
 * validation comes first, the matching loop can index hosts without bounds tests. A stop request
 * or a spent work budget discards the pairs found so far and returns an error text.
 */
#include "nesting/raster/prefill_pairs.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster {
namespace {

using models::prefill::Angle;
using models::prefill::Component;
using models::prefill_pairs::Candidate;
using models::prefill_pairs::Host;
using models::prefill_pairs::PairRow;
using models::prefill_pairs::Request;

constexpr double kMaxUnit = 1.000000000001;
constexpr double kMaxHostArea = 1e15;
constexpr std::uint64_t kMaxHostHolePixels = 1'000'000'000'000;
constexpr std::size_t kMaxComponentSide = 32768;
constexpr std::size_t kMaxComponentEdge = 32767;
constexpr double kMaxCandidateSide = 1e9;
constexpr double kMaxCandidateMaterial = 1e12;
constexpr double kBoxAllowance = 0.25;
constexpr std::uint64_t kWorkPollPeriod = 1024;

std::string text(std::string_view value) { return std::string(value); }

bool finite_in(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

bool valid_component(const Component& c) {
  // Both bounds are inclusive, so min_x 3 and max_x 7 give w 5. Testing min against max before the
  // subtraction keeps the extent at 1 or more.
  return c.w >= 1 && c.w <= kMaxComponentSide && c.h >= 1 && c.h <= kMaxComponentSide && c.min_x <= c.max_x &&
         c.max_x <= kMaxComponentEdge && c.min_y <= c.max_y && c.max_y <= kMaxComponentEdge &&
         c.w == c.max_x - c.min_x + 1 && c.h == c.max_y - c.min_y + 1 && c.area >= 1 && c.area <= c.w * c.h;
}

bool valid_candidate(const Candidate& c, std::size_t hosts) {
  // The host test is what keeps the later lookup in request.hosts within range. The candidate's
  // own angles are checked in both modes, although only near-miss matching uses them.
  return c.host < hosts && c.key.size() <= kMaxFineKeyBytes && finite_in(c.w, 0, kMaxCandidateSide) &&
         finite_in(c.h, 0, kMaxCandidateSide) && finite_in(c.area, 0, kMaxHostArea) &&
         finite_in(c.material_px, 0, kMaxCandidateMaterial) && std::isfinite(c.score) && c.score >= 0 &&
         check_fine_angles(c.angles);
}

std::expected<void, std::string> check_request(const Request& r, const CancelFlag& stop) {
  // The list sizes are tested ahead of the key lengths, so an oversized tried list is refused
  // without being walked.
  if (r.max_pairs > kMaxFinePairs || r.hosts.size() > kMaxFineHosts || r.candidates.size() > kMaxFineCandidates ||
      r.tried.size() > kMaxTriedKeys || !check_fine_angles(r.angles) ||
      std::any_of(r.tried.begin(), r.tried.end(), [](const std::string& key) { return key.size() > kMaxFineKeyBytes; }))
    return std::unexpected(text(kInvalidFinePairRequest));
  std::size_t components = 0;
  for (const Host& host : r.hosts) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    if (!finite_in(host.area, 0, kMaxHostArea) || host.hole_pixels > kMaxHostHolePixels)
      return std::unexpected(text(kInvalidFinePairHost));
    // The total runs over the hosts and is tested before this host's components are walked, which
    // bounds the validation work too.
    components += host.components.size();
    if (components > kMaxFineComponents) return std::unexpected(text(kFinePairComponentLimit));
    if (r.near_miss && host.components.size() != 1) return std::unexpected(text(kInvalidNearMissComponentCount));
    for (const Component& comp : host.components)
      if (!valid_component(comp)) return std::unexpected(text(kInvalidFinePairComponent));
  }
  for (const Candidate& candidate : r.candidates)
    if (!valid_candidate(candidate, r.hosts.size())) return std::unexpected(text(kInvalidFinePairCandidate));
  return {};
}

bool quarter_turn(double angle) {
  const double q = angle / 90;
  // The tolerance absorbs rounding in the division: 270 gives 3 and counts as a quarter turn, 45
  // gives 0.5 and does not.
  return std::fabs(q - std::round(q)) < 1e-9;
}

// The candidate's box turned by the angle fits the component's box within a quarter pixel.
bool box_fits(const Candidate& candidate, const Angle& angle, const Component& comp) {
  // The sums give the turned box's full extent only because c and s were checked to be
  // non-negative. A 100 by 40 box at 30 degrees needs about 106.6 by 84.6, so a component 107 wide
  // passes, while one 106 wide reaches only 106.25 and fails.
  return static_cast<double>(comp.w) + kBoxAllowance >= candidate.w * angle.c + candidate.h * angle.s &&
         static_cast<double>(comp.h) + kBoxAllowance >= candidate.w * angle.s + candidate.h * angle.c;
}

// The component chosen so far for one candidate, with its accepted angles. In near-miss mode fill
// and ratio stay 0, because the score comes from the candidate.
struct Taken {
  std::size_t component = 0;
  std::vector<double> angles;
  double fill = 0;
  double ratio = 0;
};

}  // namespace

bool check_fine_angles(std::span<const Angle> angles) {
  return angles.size() <= kMaxFineAngles && std::all_of(angles.begin(), angles.end(), [](const Angle& a) {
           return std::isfinite(a.angle) && a.angle >= 0 && a.angle < 360 && finite_in(a.c, 0, kMaxUnit) &&
                  finite_in(a.s, 0, kMaxUnit);
         });
}

std::expected<std::vector<PairRow>, std::string> find_prefill_fine_pairs(const Request& request,
                                                                         const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (auto checked = check_request(request, stop); !checked) return std::unexpected(checked.error());
  const std::unordered_set<std::string> tried(request.tried.begin(), request.tried.end());
  std::vector<std::size_t> order;
  if (request.near_miss) {
    // Near-miss candidates keep their request order. In both modes the entries are candidate
    // indices, and these are what a returned row carries.
    order.resize(request.candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  } else {
    order = host_hole_order(request);
  }

  std::uint64_t work = 0;
  // One unit is charged per component and one per angle, over all candidates together. The stop
  // flag is read once per 1024 units to keep the inner loop cheap.
  auto spend = [&]() -> std::expected<void, std::string> {
    if (++work > kFinePairWork) return std::unexpected(text(kFinePairWorkLimit));
    if (work % kWorkPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    return {};
  };
  std::vector<PairRow> pairs;
  std::vector<PairScoreKey> keys;
  for (const std::size_t index : order) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    const Candidate& candidate = request.candidates[index];
    if (tried.contains(candidate.key)) continue;
    const Host& host = request.hosts[candidate.host];
    // Both comparisons are strict, so a candidate with area 0 or with exactly the host's area is
    // passed over.
    if (!request.near_miss && !(candidate.area > 0 && candidate.area < host.area)) continue;
    const std::vector<Angle>& angles = request.near_miss ? candidate.angles : request.angles;
    std::optional<Taken> taken;
    for (std::size_t c = 0; c < host.components.size(); ++c) {
      if (auto spent = spend(); !spent) return std::unexpected(spent.error());
      const Component& comp = host.components[c];
      if (!request.near_miss && candidate.material_px > static_cast<double>(comp.area)) continue;
      std::vector<double> accepted;
      for (const Angle& angle : angles) {
        if (auto spent = spend(); !spent) return std::unexpected(spent.error());
        // Near-miss pairs are for the other angles only, so quarter turns are dropped. A repeated
        // angle is dropped once an equal one has been accepted, which keeps the row's angles
        // distinct.
        if (request.near_miss &&
            (quarter_turn(angle.angle) || std::find(accepted.begin(), accepted.end(), angle.angle) != accepted.end()))
          continue;
        if (box_fits(candidate, angle, comp)) accepted.push_back(angle.angle);
      }
      if (accepted.empty()) continue;
      if (request.near_miss) {
        taken = Taken{c, std::move(accepted), 0, 0};
        break;
      }
      // Material 300 in a component of area 1000 gives fill 0.3. If the candidate's box is 30 by
      // 30 and the component's 40 by 30, the box ratio is 0.75, and the larger value, 0.75,
      // becomes the ratio.
      const double fill = candidate.material_px / std::max(static_cast<double>(comp.area), 1.0);
      const double box_ratio =
          candidate.w * candidate.h / std::max(static_cast<double>(comp.w) * static_cast<double>(comp.h), 1.0);
      const double ratio = std::isnan(fill) ? box_ratio : std::max(fill, box_ratio);
      // The strict comparison leaves the earlier component in place on a tie.
      if (!taken || ratio > taken->ratio) taken = Taken{c, std::move(accepted), fill, ratio};
    }
    if (!taken) continue;
    // Fill is doubled and capped, so anything from half full upwards earns the same first factor
    // of 1.5. With fill 0.3, ratio 0.75 and area 300 the score is 1.1 * 1.1 * 300 = 363.
    const double score = request.near_miss ? candidate.score
                                           : (std::min(2 * taken->fill, 1.0) + 0.5) *
                                                 (std::min(taken->ratio, 1.0) + 0.35) * candidate.area;
    // Pairs and keys must grow together, since the ranking of the keys is used to index the pairs.
    pairs.push_back(PairRow{index, taken->component, std::move(taken->angles), score});
    keys.push_back(PairScoreKey{score, candidate.area});
  }
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  const std::vector<std::size_t> best_first = pair_score_order(keys);
  std::vector<PairRow> rows;
  // The cut comes after ranking, so the lowest-ranked pairs are the ones lost. Rows are moved out,
  // which relies on the ranking naming each pair once.
  for (std::size_t i = 0; i < best_first.size() && rows.size() < request.max_pairs; ++i)
    rows.push_back(std::move(pairs[best_first[i]]));
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  return rows;
}

}  // namespace brennholt::raster
