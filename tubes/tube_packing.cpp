/*
 * Plans how requested lengths are cut from remnants and new stock bars. pack_tube_stock validates
 * the request, precomputes a TubeJob, sets aside pieces that fit no bar, then passes the first_fit
 * plan to improve_tube_plan. The resulting plan becomes the answer, which verify recomputes from
 * the raw request before it is returned. Stages refer to pieces by their index in request.lengths,
 * so the answer keeps the caller's numbering.
 */
#include "tubes/tube_packing.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace brennholt::tubes {
namespace {

namespace m = models::tube_pack;

constexpr std::size_t kMaxLengths = 5000;
constexpr std::size_t kMaxRemnants = 1000;
constexpr double kMaxDimension = 10'000'000;
const char* const kInvalid = "Invalid tube packing dimensions or item count";

// The isfinite test rejects infinities and NaN, so later sums and sorts see ordinary numbers only.
bool positive(double v) { return std::isfinite(v) && v > 0 && v <= kMaxDimension; }
bool non_negative(double v) { return std::isfinite(v) && v >= 0 && v <= kMaxDimension; }

bool request_valid(const m::Request& r) {
  if (r.lengths.size() > kMaxLengths || r.remnants.size() > kMaxRemnants) return false;
  if (!positive(r.stock) || !non_negative(r.kerf) || !non_negative(r.trim) || !non_negative(r.min_remnant)) return false;
  return std::ranges::all_of(r.lengths, positive) && std::ranges::all_of(r.remnants, positive);
}

// Total order of doubles, as the sorts of the plan ask.
bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

WorkingBar empty_bar(double length, const m::Request& r, bool remnant) {
  return WorkingBar{{}, length, tube_capacity(length, r.trim, r.kerf), 0, remnant};
}

// Every remnant starts as an open bar, while stock bars are opened on demand. Pieces arrive
// longest first because job.placeable is sorted that way.
WorkingPlan first_fit(const TubeJob& job) {
  std::vector<WorkingBar> remnant_bars;
  for (double length : job.remnants) remnant_bars.push_back(empty_bar(length, job.request, true));
  std::vector<WorkingBar> stock_bars;
  for (std::size_t piece : job.placeable) {
    const double v = job.consumption[piece];
    WorkingBar* bar = nullptr;
    // Remnants are tried first, then stock bars already open, and only then a new one. The pointer
    // is used up within this pass, since a later emplace_back may move the stock bars.
    if (auto at = pick_tube_bar(remnant_bars, v)) bar = &remnant_bars[*at];
    else if (auto at_stock = pick_tube_bar(stock_bars, v)) bar = &stock_bars[*at_stock];
    else if (v <= job.stock_capacity + kTubeEpsilon) bar = &stock_bars.emplace_back(empty_bar(job.request.stock, job.request, false));
    // A skipped piece is absent from the plan; pack_tube_stock later finds it missing and reports
    // it as unplaced.
    if (!bar) continue;
    bar->pieces.push_back(piece);
    bar->used += v;
  }
  WorkingPlan plan;
  for (auto* list : {&remnant_bars, &stock_bars}) {
    for (WorkingBar& bar : *list) {
      if (!bar.pieces.empty()) plan.push_back(std::move(bar));
    }
  }
  return plan;
}

// Works from lengths, kerf and trim rather than the stored capacity and used totals, so a
// bookkeeping error in an earlier stage shows up here.
std::expected<void, std::string> verify(const m::TubePlan& plan, const m::Request& r) {
  std::vector<bool> used(r.lengths.size(), false);
  std::size_t count = 0;
  std::vector<double> pool = r.remnants;
  std::vector<bool> taken(pool.size(), false);
  for (const m::TubeBar& bar : plan.bars) {
    if (bar.indices.empty()) return std::unexpected("Empty packed bar");
    if (bar.is_remnant) {
      bool found = false;
      for (std::size_t k = 0; k < pool.size() && !found; ++k) {
        // Exact equality works because bar lengths are copied unchanged from the request. Marking
        // the slot taken stops one remnant from backing two bars.
        if (!taken[k] && pool[k] == bar.stock_length) taken[k] = found = true;
      }
      if (!found) return std::unexpected("Invalid remnant assignment");
    }
    double sum = 0;
    // An out-of-range index adds nothing here and is rejected by the loop below.
    for (std::size_t i : bar.indices) sum += i < r.lengths.size() ? r.lengths[i] : 0;
    const double n = static_cast<double>(bar.indices.size());
    if (sum + (n - 1) * r.kerf > std::max(bar.stock_length - 2 * r.trim, 0.0) + kTubeEpsilon) {
      return std::unexpected("Tube plan exceeds stock");
    }
    for (std::size_t i : bar.indices) {
      if (i >= used.size() || used[i]) return std::unexpected("Duplicate packed piece");
      used[i] = true;
      ++count;
    }
  }
  for (std::size_t i : plan.unplaced) {
    if (i >= used.size() || used[i]) return std::unexpected("Duplicate unplaced piece");
    used[i] = true;
    ++count;
  }
  if (count != r.lengths.size()) return std::unexpected("Missing packed piece");
  return {};
}

}  // namespace

// The extra kerf offsets the one charged to the last piece. With length 100, trim 5 and kerf 2 the
// capacity is 92, so two pieces of 44 use 46 each and fit exactly.
double tube_capacity(double length, double trim, double kerf) { return std::max(length - 2 * trim, 0.0) + kerf; }

std::optional<std::size_t> pick_tube_bar(const std::vector<WorkingBar>& bars, double consumption) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const WorkingBar& bar = bars[i];
    if (bar.capacity + kTubeEpsilon < bar.used + consumption) continue;
    // Strict comparison keeps the earliest bar on ties.
    if (!best || total_less(bar.free_space(), bars[*best].free_space())) best = i;
  }
  return best;
}

TubePlanScore score_tube_plan(const WorkingPlan& plan, const TubeJob& job) {
  TubePlanScore score;
  std::size_t placed = 0;
  double stock = 0;
  double remnant_use = 0;
  double scrap = 0;
  double spread = 0;
  for (const WorkingBar& bar : plan) {
    placed += bar.pieces.size();
    if (bar.is_remnant) {
      for (std::size_t i : bar.pieces) remnant_use += job.request.lengths[i];
    } else {
      stock += 1;
    }
    const double free = bar.free_space();
    if (free < job.request.min_remnant) scrap += free;
    // Squaring favours one large leftover over several small ones: 10 and 0 give 100, 5 and 5 give
    // 50.
    spread += free * free;
  }
  score.keys[0] = static_cast<double>(job.placeable.size()) - static_cast<double>(placed);
  score.keys[1] = stock;
  // Negated because smaller keys win, so using more remnant length ranks better.
  score.keys[2] = -remnant_use;
  score.keys[3] = scrap;
  score.keys[4] = -spread;
  return score;
}

bool tube_plan_better(const TubePlanScore& candidate, const TubePlanScore& incumbent) {
  for (int k = 0; k < 5; ++k) {
    // Differences within the tolerance count as ties and pass to the next key; a full tie keeps
    // the incumbent.
    if (std::abs(candidate.keys[k] - incumbent.keys[k]) > kTubeEpsilon) return candidate.keys[k] < incumbent.keys[k];
  }
  return false;
}

std::expected<m::TubePlan, std::string> pack_tube_stock(const m::Request& request) {
  if (!request_valid(request)) return std::unexpected(kInvalid);
  TubeJob job{request, {}, {}, request.remnants, tube_capacity(request.stock, request.trim, request.kerf)};
  job.consumption.reserve(request.lengths.size());
  for (double length : request.lengths) job.consumption.push_back(length + request.kerf);
  std::ranges::stable_sort(job.remnants, total_less);
  double largest = job.stock_capacity;
  for (double length : job.remnants) largest = std::max(largest, tube_capacity(length, request.trim, request.kerf));

  m::TubePlan answer;
  for (std::size_t i = 0; i < request.lengths.size(); ++i) {
    // Too long for even the roomiest bar, so no stage needs to consider it.
    if (job.consumption[i] > largest + kTubeEpsilon) answer.unplaced.push_back(i);
    else job.placeable.push_back(i);
  }
  // Swapped arguments give descending order, and stability keeps lower indices first among equal
  // lengths.
  std::ranges::stable_sort(job.placeable, [&](std::size_t a, std::size_t b) { return total_less(request.lengths[b], request.lengths[a]); });

  const WorkingPlan plan = improve_tube_plan(first_fit(job), job);

  std::unordered_set<std::size_t> carried;
  for (const WorkingBar& bar : plan) {
    carried.insert(bar.pieces.begin(), bar.pieces.end());
    answer.bars.push_back(m::TubeBar{bar.stock_length, bar.is_remnant, bar.pieces});
  }
  for (std::size_t piece : job.placeable) {
    if (!carried.contains(piece)) answer.unplaced.push_back(piece);
  }
  if (auto checked = verify(answer, request); !checked) return std::unexpected(checked.error());
  return answer;
}

}  // namespace brennholt::tubes
