// Improvement of the first-fit tube plan: two bar-filling passes under a fill budget of grid
// cells, an exact search for small jobs and merges of three stock bars into two under a search
// budget of nodes. Each stage only ever replaces the incumbent by a better plan.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>

#include "tubes/tube_packing.hpp"

namespace brennholt::tubes {
namespace {

// Charged in grid cells times chunks and shared by both filling passes; once it cannot pay for a
// table, the greedy fill is used.
constexpr std::int64_t kFillBudget = 6'000'000;
// One unit is one call of search(); the exact stage and the merges draw on the same amount, so a
// long exact search leaves less for merging.
constexpr std::int32_t kSearchBudget = 50'000;
constexpr std::size_t kMaxExactPieces = 48;
constexpr std::size_t kMaxExactBars = 24;
constexpr double kGridCells = 50'000;
constexpr int kMaxMerges = 3;
// With the least-used bar fixed, eight bars give at most 21 trios per merge step.
constexpr std::size_t kMergeBars = 8;

bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

// Pieces of equal consumption that the grid takes together or not at all.
struct Chunk {
  std::vector<std::size_t> members;
  double sum = 0;
};

// Ten-thousandths of a length unit: 2003.5 becomes 20,035,000. Zero, negative and NaN values give
// 0, and huge ones are capped because converting them would be undefined.
std::uint64_t grid_units(double consumption) {
  const double scaled = std::round(consumption * 10'000);
  if (!(scaled > 0)) return 0;
  if (scaled >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(scaled);
}

// The pieces for one bar of capacity x: the greedy fill, or a fuller subset found on a grid.
std::vector<std::size_t> fill_tube_bar(const std::vector<std::size_t>& list, double x, const std::vector<double>& consumption,
                                       std::int64_t& budget) {
  if (list.empty() || x <= 0) return {};
  const double a = x + kTubeEpsilon;
  std::vector<std::size_t> greedy;
  double c = 0;
  for (std::size_t piece : list) {
    if (c + consumption[piece] <= a) {
      greedy.push_back(piece);
      c += consumption[piece];
    }
  }
  if (c >= x - kTubeEpsilon || budget < 1) return greedy;

  // The grid: its unit is the greatest common divisor of the consumptions, its step keeps it
  // near 50,000 cells.
  std::uint64_t g = 0;
  for (std::size_t piece : list) g = std::gcd(g, grid_units(consumption[piece]));
  const double unit = static_cast<double>(std::max<std::uint64_t>(g, 1)) / 10'000;
  // For x = 5983 and a unit of 0.1 there would be 59,830 cells; the factor rounds up to 2, the
  // step becomes 0.2 and 29,915 cells remain.
  const double step = std::max(std::ceil(x / unit / kGridCells), 1.0) * unit;
  const auto cells = static_cast<std::int64_t>(std::floor(x / step + kTubeEpsilon));

  // Groups of equal consumption, in order of their first member. There are at least as many
  // chunks as groups, so grouping stops once even that many would overrun the budget.
  std::vector<std::vector<std::size_t>> groups;
  std::unordered_map<double, std::size_t> group_of;
  for (std::size_t piece : list) {
    if (consumption[piece] > a) continue;
    auto [at, fresh] = group_of.try_emplace(consumption[piece], groups.size());
    if (fresh) {
      if (cells * static_cast<std::int64_t>(groups.size() + 1) > budget) return greedy;
      groups.emplace_back();
    }
    groups[at->second].push_back(piece);
  }
  // Each group cut into consecutive chunks of 1, 2, 4, … members, the last taking the rest.
  std::vector<Chunk> chunks;
  for (const auto& group : groups) {
    std::size_t at = 0;
    // Ten equal pieces become chunks of 1, 2, 4 and 3. Some choice of them gives any count from 0
    // to 10, with four table passes instead of ten.
    for (std::size_t size = 1; at < group.size(); size *= 2) {
      const std::size_t take = std::min(size, group.size() - at);
      Chunk chunk;
      chunk.members.assign(group.begin() + static_cast<std::ptrdiff_t>(at), group.begin() + static_cast<std::ptrdiff_t>(at + take));
      for (std::size_t piece : chunk.members) chunk.sum += consumption[piece];
      chunks.push_back(std::move(chunk));
      at += take;
    }
  }
  const std::int64_t cost = cells * static_cast<std::int64_t>(chunks.size());
  // A refused table costs nothing, so a smaller one for a later bar can still be paid for.
  if (budget < cost) return greedy;
  budget -= cost;

  // One fill level: once marked, it names the chunk that first reached it and the level before
  // that chunk was added. The links lead back to cell 0.
  struct Cell {
    bool marked = false;
    std::int32_t chunk = -1;
    std::int64_t previous = 0;
  };
  std::vector<Cell> table(static_cast<std::size_t>(cells) + 1);
  table[0].marked = true;
  std::int64_t best = 0;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    // Rounded up to whole cells, so that a coarse step overstates a chunk rather than overfilling
    // the bar.
    const auto w = static_cast<std::int64_t>(std::max(std::ceil(chunks[k].sum / step - kTubeEpsilon), 0.0));
    // Going down, cell i - w still shows the state before this chunk, so no chunk is used twice.
    // Marked cells are left alone, which keeps the links already recorded intact.
    for (std::int64_t i = cells; i >= w; --i) {
      Cell& cell = table[static_cast<std::size_t>(i)];
      if (cell.marked || !table[static_cast<std::size_t>(i - w)].marked) continue;
      cell = Cell{true, static_cast<std::int32_t>(k), i - w};
      best = std::max(best, i);
    }
    if (best == cells) break;
  }
  std::vector<std::size_t> found;
  double sum = 0;
  for (std::int64_t i = best; i != 0;) {
    const Cell& cell = table[static_cast<std::size_t>(i)];
    for (std::size_t piece : chunks[static_cast<std::size_t>(cell.chunk)].members) {
      found.push_back(piece);
      sum += consumption[piece];
    }
    if (cell.previous == i) break;  // a chunk of zero cells cannot lead anywhere new
    i = cell.previous;
  }
  // The grid result counts only if its real sum beats the greedy one by more than the tolerance
  // and still fits; otherwise greedy wins, also when best stayed 0.
  return c + kTubeEpsilon < sum && sum <= a ? found : greedy;
}

WorkingBar bar_of(double length, bool remnant, const TubeJob& job) {
  return WorkingBar{{}, length, tube_capacity(length, job.request.trim, job.request.kerf), 0, remnant};
}

void place(WorkingBar& bar, const std::vector<std::size_t>& pieces, const TubeJob& job) {
  for (std::size_t piece : pieces) {
    bar.pieces.push_back(piece);
    bar.used += job.consumption[piece];
  }
}

// Keeps the order of what remains, which decides the greedy fill and the next seed.
void remove_pieces(std::vector<std::size_t>& list, const std::vector<std::size_t>& taken) {
  const std::set<std::size_t> gone(taken.begin(), taken.end());
  std::erase_if(list, [&](std::size_t piece) { return gone.contains(piece); });
}

// Builds a plan from scratch, remnants before stock bars. With seeding, each stock bar must take
// the first remaining piece and is filled around it; without, the fill picks freely. Either way a
// stock round places at least one piece or ends the loop, so the loop cannot run forever.
WorkingPlan filling_pass(const TubeJob& job, bool seeding, std::int64_t& budget) {
  WorkingPlan plan;
  std::vector<std::size_t> remaining = job.placeable;
  for (double length : job.remnants) {
    WorkingBar bar = bar_of(length, true, job);
    const auto pieces = fill_tube_bar(remaining, bar.capacity, job.consumption, budget);
    if (pieces.empty()) continue;
    place(bar, pieces, job);
    remove_pieces(remaining, pieces);
    plan.push_back(std::move(bar));
  }
  while (!remaining.empty()) {
    WorkingBar bar = bar_of(job.request.stock, false, job);
    std::vector<std::size_t> pieces;
    if (seeding) {
      const std::size_t seed = remaining.front();
      // A seed too long for the stock ends the pass, and what remains stays out of this plan.
      if (job.consumption[seed] > job.stock_capacity + kTubeEpsilon) break;
      const std::vector<std::size_t> rest(remaining.begin() + 1, remaining.end());
      pieces.push_back(seed);
      const auto more = fill_tube_bar(rest, job.stock_capacity - job.consumption[seed], job.consumption, budget);
      pieces.insert(pieces.end(), more.begin(), more.end());
    } else {
      pieces = fill_tube_bar(remaining, job.stock_capacity, job.consumption, budget);
      if (pieces.empty()) break;
    }
    place(bar, pieces, job);
    remove_pieces(remaining, pieces);
    plan.push_back(std::move(bar));
  }
  return plan;
}

struct Template {
  double length = 0;
  bool remnant = false;
};

// Depth-first search for a way to put all pieces into the given bars, longest first so that dead
// ends show early. It refers to the caller's job and budget, and run() moves the bars out, so an
// object serves for one run.
class Assignment {
 public:
  Assignment(std::vector<std::size_t> pieces, const std::vector<Template>& templates, const TubeJob& job, std::int32_t& budget)
      : pieces_(std::move(pieces)), job_(job), budget_(budget) {
    std::ranges::stable_sort(pieces_, [&](std::size_t a, std::size_t b) { return total_less(job.consumption[b], job.consumption[a]); });
    for (const Template& t : templates) bars_.push_back(bar_of(t.length, t.remnant, job));
    suffix_.assign(pieces_.size() + 1, 0);
    // suffix_[i] is what pieces i and later need together: 5, 3, 2 give 10, 5, 2, 0.
    for (std::size_t i = pieces_.size(); i-- > 0;) suffix_[i] = suffix_[i + 1] + job.consumption[pieces_[i]];
  }

  std::optional<WorkingPlan> run() {
    if (!search(0)) return std::nullopt;
    WorkingPlan out;
    for (WorkingBar& bar : bars_) {
      if (!bar.pieces.empty()) out.push_back(std::move(bar));
    }
    return out;
  }

 private:
  bool search(std::size_t i) {
    // False means no solution below this node or no budget left; the caller cannot tell them
    // apart.
    if (--budget_ < 0) return false;
    if (i == pieces_.size()) return true;
    double free = 0;
    for (const WorkingBar& bar : bars_) free += bar.free_space();
    // Even perfect use of the free space could not hold the remaining pieces.
    if (suffix_[i] > free + kTubeEpsilon) return false;
    const double v = job_.consumption[pieces_[i]];
    std::vector<std::size_t> candidates;
    for (std::size_t b = 0; b < bars_.size(); ++b) {
      if (bars_[b].free_space() + kTubeEpsilon >= v) candidates.push_back(b);
    }
    std::ranges::stable_sort(candidates, [&](std::size_t a, std::size_t b) {
      if (bars_[a].is_remnant != bars_[b].is_remnant) return bars_[a].is_remnant;
      return total_less(bars_[a].free_space(), bars_[b].free_space());
    });
    std::set<std::string> tried;
    for (std::size_t b : candidates) {
      char key[64];
      // Bars of the same kind with equal free space to eight decimals lead to the same subtree, so
      // one of them is tried. Among k empty stock bars that saves k - 1 branches.
      std::snprintf(key, sizeof key, "%s:%.8f", bars_[b].is_remnant ? "true" : "false", bars_[b].free_space());
      if (!tried.insert(key).second) continue;
      WorkingBar& bar = bars_[b];
      const double used = bar.used;
      bar.pieces.push_back(pieces_[i]);
      bar.used += v;
      if (search(i + 1)) return true;
      bar.pieces.pop_back();
      // Restored from the copy, since subtracting v could leave a rounding error that builds up.
      bar.used = used;
      if (budget_ < 1) break;
    }
    return false;
  }

  std::vector<std::size_t> pieces_;
  const TubeJob& job_;
  std::int32_t& budget_;
  std::vector<WorkingBar> bars_;
  std::vector<double> suffix_;
};

std::optional<WorkingPlan> assign_tube_pieces(std::vector<std::size_t> pieces, const std::vector<Template>& templates,
                                              const TubeJob& job, std::int32_t& budget) {
  if (pieces.size() > kMaxExactPieces || templates.size() > kMaxExactBars || budget <= 0) return std::nullopt;
  return Assignment(std::move(pieces), templates, job, budget).run();
}

std::size_t stock_bars(const WorkingPlan& plan) {
  return static_cast<std::size_t>(std::ranges::count_if(plan, [](const WorkingBar& bar) { return !bar.is_remnant; }));
}

bool has_missing(const WorkingPlan& plan, const TubeJob& job) {
  std::size_t placed = 0;
  for (const WorkingBar& bar : plan) placed += bar.pieces.size();
  return placed < job.placeable.size();
}

// Tries growing numbers of stock bars, with all remnants on offer, and takes the first that holds
// every placeable piece. Such a plan needs no scoring: it has fewer stock bars than the incumbent,
// or no more while the incumbent lacks pieces.
void exact_stage(WorkingPlan& incumbent, const TubeJob& job, std::int32_t& budget) {
  if (job.placeable.size() > kMaxExactPieces || !(job.stock_capacity > 0)) return;
  const bool missing = has_missing(incumbent, job);
  if (stock_bars(incumbent) == 0 && !missing) return;
  double remnant_capacity = 0;
  for (double length : job.remnants) remnant_capacity += tube_capacity(length, job.request.trim, job.request.kerf);
  double total = 0;
  for (std::size_t piece : job.placeable) total += job.consumption[piece];
  // The fewest stock bars by total consumption. With 8000 to place, capacity 5000 and no remnants,
  // 1.6 rounds up to 2; against a complete incumbent of three bars only 2 is tried.
  auto k = static_cast<std::size_t>(std::max(std::ceil((total - remnant_capacity - kTubeEpsilon) / job.stock_capacity), 0.0));
  const std::size_t limit = stock_bars(incumbent) + (missing ? 1 : 0);
  for (; k < limit && budget >= 1; ++k) {
    std::vector<Template> templates;
    for (double length : job.remnants) templates.push_back({length, true});
    for (std::size_t s = 0; s < k; ++s) templates.push_back({job.request.stock, false});
    if (auto found = assign_tube_pieces(job.placeable, templates, job, budget)) {
      incumbent = std::move(*found);
      return;
    }
  }
}

// One merge step: the pieces of the least-used stock bar and two others into two stock bars.
bool merge_step(WorkingPlan& incumbent, const TubeJob& job, std::int32_t& budget) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < incumbent.size(); ++i) {
    if (!incumbent[i].is_remnant) positions.push_back(i);
  }
  std::ranges::stable_sort(positions, [&](std::size_t a, std::size_t b) { return total_less(incumbent[a].used, incumbent[b].used); });
  const std::size_t n = std::min(positions.size(), kMergeBars);
  const std::vector<Template> two{{job.request.stock, false}, {job.request.stock, false}};
  for (std::size_t i = 1; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (budget < 1) return false;
      const std::size_t trio[3] = {positions[0], positions[i], positions[j]};
      std::vector<std::size_t> pieces;
      for (std::size_t at : trio) pieces.insert(pieces.end(), incumbent[at].pieces.begin(), incumbent[at].pieces.end());
      auto found = assign_tube_pieces(pieces, two, job, budget);
      if (!found) continue;
      WorkingPlan next;
      // The incumbent is taken apart only after success, so a failed trio leaves it whole. The
      // positions are stale from here on, which is why one call makes one merge.
      for (std::size_t at = 0; at < incumbent.size(); ++at) {
        if (at != trio[0] && at != trio[1] && at != trio[2]) next.push_back(std::move(incumbent[at]));
      }
      for (WorkingBar& bar : *found) next.push_back(std::move(bar));
      incumbent = std::move(next);
      return true;
    }
  }
  return false;
}

}  // namespace

// Both fills start from the job rather than from the given plan, and must score better to replace
// it. The later stages do no scoring, as each success saves a stock bar or places missing pieces.
// Each merge removes one stock bar or more, and at most three merges are made.
WorkingPlan improve_tube_plan(WorkingPlan first_fit, const TubeJob& job) {
  WorkingPlan incumbent = std::move(first_fit);
  std::int64_t fill_budget = kFillBudget;
  for (bool seeding : {true, false}) {
    WorkingPlan candidate = filling_pass(job, seeding, fill_budget);
    if (tube_plan_better(score_tube_plan(candidate, job), score_tube_plan(incumbent, job))) incumbent = std::move(candidate);
  }
  std::int32_t search_budget = kSearchBudget;
  exact_stage(incumbent, job, search_budget);
  for (int merges = 0; merges < kMaxMerges && search_budget > 0; ++merges) {
    if (!merge_step(incumbent, job, search_budget)) break;
  }
  return incumbent;
}

}  // namespace brennholt::tubes
