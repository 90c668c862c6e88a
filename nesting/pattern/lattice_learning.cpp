/*
 * Learns dense repeating layouts of one part from its pixel mask. A scan collects the clear
 * offsets of a second copy, the best well-separated ones become pair vectors, and these are
 * combined into lattices, which are ranked, thinned of duplicates and checked on larger tiles. One
 * `PatternMask` runs through all of it, so its memo, work count and budget are shared by the
 * stages. Order matters between them: the pairing steps take their first vectors from the head of
 * the sorted pairs. A failed status ends the run without a result.
 */
#include "nesting/pattern/lattice_learning.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "nesting/pattern/detail/lattice_candidates.hpp"
#include "nesting/pattern/detail/ranked_offsets.hpp"
#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_learn.hpp"

namespace brennholt::pattern {
namespace {

using detail::LatticeCandidate;
using detail::LatticeCandidates;
using detail::RankedOffset;
using models::pattern::PairVector;
using models::pattern::Pattern;
using models::pattern_learn::LearnResult;
using models::pattern_learn::Request;

// Sides up to 4096 fit an int32 after the later casts, and their product cannot overflow; 4096 ×
// 4096 = 16,777,216 still exceeds `kMaxCells`.
constexpr std::uint64_t kMaxSide = 4096;
constexpr std::uint64_t kMaxCells = 16'000'000;
constexpr std::uint64_t kMaxGap = 256;
constexpr std::uint64_t kMaxPairsLimit = 1000;
// Bounds the pair scan, not the mask: 1000 × 1000 pixels with no gap need 2501 × 1251 = 3,128,751
// offsets and pass, while 1200 × 1200 need 4,504,501 and fail.
constexpr std::uint64_t kMaxScanOffsets = 4'000'000;
constexpr std::size_t kReplyPairs = 12;
constexpr std::size_t kTopPairs = 18;
constexpr std::size_t kStepVectors = 14;
constexpr std::size_t kRetainedPatterns = 420;
constexpr std::size_t kTileProgressPeriod = 35;

bool request_is_valid(const Request& r) {
  if (r.w < 1 || r.w > kMaxSide || r.h < 1 || r.h > kMaxSide) return false;
  if (r.w * r.h > kMaxCells || r.mask.size() != r.w * r.h) return false;
  if (std::any_of(r.mask.begin(), r.mask.end(), [](std::uint8_t b) { return b > 1; })) return false;
  if (r.gap_px > kMaxGap) return false;
  // Area 0 is valid and makes `learn_patterns` count the mask's set pixels instead.
  if (r.area < 0 || !std::isfinite(r.area) || r.area > static_cast<double>(r.w * r.h)) return false;
  return r.max_pairs <= kMaxPairsLimit;
}

// How many pair vectors the selection keeps: 48 by default, else the request's count
// taken within 24..64.
std::size_t selection_limit(std::size_t max_pairs) {
  if (max_pairs == 0) return 48;
  const std::size_t m = std::min<std::size_t>(max_pairs, 64);
  return m >= 25 ? m : 24;
}

// Highest pre first, equal pre in scan order.
bool raw_before(const RankedOffset& a, const RankedOffset& b) {
  const std::int64_t ka = detail::total_order_key(a.pre), kb = detail::total_order_key(b.pre);
  return ka != kb ? ka > kb : detail::scanned_before(a, b);
}

// Highest first on the first key, then on the second, in the total order.
template <class T>
bool higher_first(const T& a, const T& b, double T::*first, double T::*second) {
  if (detail::total_order_key(a.*first) != detail::total_order_key(b.*first))
    return detail::total_greater(a.*first, b.*first);
  return detail::total_greater(a.*second, b.*second);
}

// Takes clear pairs best first and keeps those farther than 2 pixels from every pair kept,
// measuring the contact of each one kept; the kept pairs end ordered by score.
std::vector<PairVector> select_pairs(LatticeCandidates& lattices, std::vector<RankedOffset> raw, std::size_t limit) {
  detail::BestFirst queue(std::move(raw), raw_before);
  std::vector<PairVector> selected;
  while (!queue.empty() && selected.size() < limit) {
    const RankedOffset next = queue.pop();
    // Within Euclidean distance 2; whole offsets compare exactly in their squares.
    const bool crowded = std::any_of(selected.begin(), selected.end(), [&](const PairVector& s) {
      // With (10, 4) kept, (12, 4) has squared distance 4 and is dropped, while (13, 4) has 9 and
      // stays.
      const std::int64_t dx = next.dx - static_cast<std::int64_t>(s.dx), dy = next.dy - static_cast<std::int64_t>(s.dy);
      return dx * dx + dy * dy <= 4;
    });
    if (crowded) continue;
    // The raw list holds only pre and the offset, so the other measures are worked out again here,
    // and contact just for pairs that are kept.
    PairVector pair = lattices.pair_at(next.dx, next.dy);
    pair.contact = pattern_contact_at(lattices.mask(), next.dx, next.dy);
    pair.score = pair.density + 0.18 * pair.contact + 0.08 * pair.inter;
    selected.push_back(pair);
  }
  std::stable_sort(selected.begin(), selected.end(), [](const PairVector& a, const PairVector& b) {
    return higher_first(a, b, &PairVector::score, &PairVector::density);
  });
  return selected;
}

std::vector<LatticeCandidate> rank_and_deduplicate(std::vector<LatticeCandidate> candidates) {
  // Sorting first makes the better-scored of two lattices with equal keys the one that is kept.
  std::stable_sort(candidates.begin(), candidates.end(), [](const LatticeCandidate& a, const LatticeCandidate& b) {
    return higher_first(a, b, &LatticeCandidate::score, &LatticeCandidate::density);
  });
  std::set<std::array<std::int64_t, 4>> seen;
  std::vector<LatticeCandidate> retained;
  for (const LatticeCandidate& c : candidates) {
    if (retained.size() == kRetainedPatterns) break;
    if (seen.insert(detail::lattice_key(c.v1, c.v2)).second) retained.push_back(c);
  }
  // The plain grid always keeps the gap on every tile. When 420 better-scored lattices push
  // it out and all of them fail the large tiles (long narrow parts nesting along a diagonal),
  // the run would answer no lattice at all; so the grid stays in the list, last.
  const auto grid = std::find_if(candidates.begin(), candidates.end(),
                                 [](const LatticeCandidate& c) { return c.source == detail::kSafeGrid; });
  // The insert fails when the grid or a lattice with its key is already retained, so the list
  // reaches at most 421 entries.
  if (grid != candidates.end() && seen.insert(detail::lattice_key(grid->v1, grid->v2)).second) retained.push_back(*grid);
  return retained;
}

struct Tile {
  std::int32_t along_v1 = 0;
  std::int32_t along_v2 = 0;
};
constexpr std::array<Tile, 3> kLargeTiles{{{9, 3}, {8, 4}, {7, 5}}};

// Density of a tile of copies, each a w × h frame, within the box around them.
double tile_density(const PatternMask& mask, double area, Vector v1, Vector v2, Tile tile,
                    std::array<double, 2>& box) {
  // Starting from 0 counts the copy at the origin. For a 10 × 8 frame of area 80, v1 = (10, 0), v2
  // = (−3, 8) and the 9 × 3 tile, x runs from −6 to 80 and y from 0 to 16, so the box is 96 × 24
  // and the density 2160 / 2304 = 0.9375.
  std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (std::int64_t i = 0; i < tile.along_v1; ++i)
    for (std::int64_t j = 0; j < tile.along_v2; ++j) {
      const std::int64_t x = i * v1.dx + j * v2.dx, y = i * v1.dy + j * v2.dy;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  box = {static_cast<double>(max_x + mask.w - min_x), static_cast<double>(max_y + mask.h - min_y)};
  return tile.along_v1 * tile.along_v2 * area / std::max(box[0] * box[1], 1.0);
}

Pattern pattern_of(const LatticeCandidate& c) {
  Pattern p;
  p.v1 = c.v1;
  p.v2 = c.v2;
  p.density = c.density;
  p.contact = c.contact;
  p.score = c.score;
  // Keeps the candidate score, because `check_large_tiles` overwrites `score`.
  p.base_score = c.score;
  p.cell_area = c.cell;
  p.source = std::string(c.source);
  return p;
}

// Checks each retained lattice on the three large tiles and scores the ones that pass by
// the tiles' densities; they keep the retained order.
StepStatus check_large_tiles(LatticeCandidates& lattices, std::span<const LatticeCandidate> retained,
                             const ProgressSink& progress, std::vector<Pattern>& passed) {
  PatternMask& mask = lattices.mask();
  for (std::size_t k = 0; k < retained.size(); ++k) {
    if (auto status = check_pair_search_budget(mask); !status) return status;
    Pattern pattern = pattern_of(retained[k]);
    const bool clear = std::all_of(kLargeTiles.begin(), kLargeTiles.end(), [&](const Tile& tile) {
      // Copies in a 9 × 3 tile lie at most 8 steps of v1 and 2 of v2 apart, hence the − 1.
      if (!lattice_is_clear(mask, pattern.v1, pattern.v2, tile.along_v1 - 1, tile.along_v2 - 1)) return false;
      std::array<double, 2> box{};
      pattern.tile_densities.push_back(tile_density(mask, lattices.area(), pattern.v1, pattern.v2, tile, box));
      pattern.tile_boxes.push_back(box);
      return true;
    });
    // A failing tile stops the check early, so fewer than three densities may be present; skipping
    // here keeps the reads of d[0] to d[2] within the vector.
    if (!clear) continue;
    const auto& d = pattern.tile_densities;
    pattern.tile_density_min = std::min({d[0], d[1], d[2]});
    pattern.tile_density_avg = (d[0] + d[1] + d[2]) / 3;
    // Densities 0.8, 0.7 and 0.75 give average 0.75 and minimum 0.7, so 0.51 + 0.224 = 0.734; the
    // minimum pulls down a lattice that packs one tile shape badly.
    pattern.tile_density = 0.68 * pattern.tile_density_avg + 0.32 * pattern.tile_density_min;
    pattern.score = 0.72 * pattern.tile_density + 0.2 * pattern.density + 0.065 * pattern.contact;
    passed.push_back(std::move(pattern));
    if (k % kTileProgressPeriod == 0 && progress)
      progress(kLargeTilePhase, static_cast<double>(k + 1) / static_cast<double>(retained.size()));
  }
  return {};
}

}  // namespace

std::expected<LearnResult, std::string> learn_patterns(const Request& request, const StopFlag& stop,
                                                      const ProgressSink& progress, LearnStatistics* statistics) {
  if (!request_is_valid(request)) return fail(kInvalidLearnRequest);
  const auto material = static_cast<std::size_t>(std::count(request.mask.begin(), request.mask.end(), 1));
  if (material == 0) return fail(kEmptyPatternMask);
  const double area = request.area == 0 ? static_cast<double>(material) : request.area;
  const auto w = static_cast<std::int32_t>(request.w), h = static_cast<std::int32_t>(request.h);
  const auto g = static_cast<std::int32_t>(request.gap_px);

  auto built = build_pattern_mask(request.mask, w, h, g, stop);
  if (!built) return std::unexpected(built.error());
  // `lattices` keeps a reference to this mask, so `built` must outlive it.
  PatternMask& mask = *built;

  // For w = 100 and gap 5 this is 100 + 5 + 25 = 130, a quarter frame beyond the offset at which
  // the frames stand a gap apart.
  const std::int32_t xr = w + g + std::max((w + 3) / 4, 3);
  const std::int32_t yr = h + g + std::max((h + 3) / 4, 3);
  // Counts the full rectangle, though row 0 skips xr + 1 offsets, so the progress fraction stays
  // below 1.
  const auto scan_offsets = (2 * static_cast<std::uint64_t>(xr) + 1) * (static_cast<std::uint64_t>(yr) + 1);
  if (scan_offsets > kMaxScanOffsets) return fail(kPairScanTooLarge);
  const auto total = static_cast<double>(scan_offsets);
  // A small yr gives 0 here, and the max keeps the modulo below from dividing by zero.
  const std::int32_t interval = std::max(yr / 12, 1);

  // Pair scan: the second copy below the first, or on its row to its right.
  LearnResult result;
  LatticeCandidates lattices(mask, area, g);
  std::vector<RankedOffset> raw;
  for (std::int32_t dy = 0; dy <= yr; ++dy) {
    if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
    // Offsets v and −v describe the same pair of copies, so half the plane is enough; row 0 starts
    // at 1 to leave out the zero offset.
    for (std::int32_t dx = dy == 0 ? 1 : -xr; dx <= xr; ++dx) {
      ++result.checks;
      if (!pattern_collides_at(mask, dx, dy)) raw.push_back({lattices.pair_at(dx, dy).pre, dx, dy});
    }
    if (dy % interval == 0 && progress) progress(kPairScanPhase, static_cast<double>(result.checks) / total);
  }
  result.raw_pairs = raw.size();
  if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());

  const std::vector<PairVector> selected = select_pairs(lattices, std::move(raw), selection_limit(request.max_pairs));
  result.pairs.assign(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(std::min(kReplyPairs, selected.size())));

  const std::size_t top = std::min(kTopPairs, selected.size());
  StepStatus status = lattices.pair_with_pairs(selected, top);
  // Each step runs only if the one before succeeded; `first` needs a count within the span, which
  // `top` ensures.
  if (status) status = lattices.pair_with_steps(std::span(selected).first(std::min(kStepVectors, top)));
  if (status) status = lattices.add_safe_grid();
  const std::vector<LatticeCandidate> retained = rank_and_deduplicate(std::move(lattices.found));
  if (status) status = check_large_tiles(lattices, retained, progress, result.macro_patterns);
  // Covers the work done since the last check inside the loop.
  if (status) status = check_pair_search_budget(mask);
  if (!status) return std::unexpected(status.error());
  result.lattice_tests = lattices.lattice_tests;
  // Filled only on success.
  if (statistics) *statistics = {mask.work, mask.memo.lookups(), mask.memo.hits()};
  return result;
}

}  // namespace brennholt::pattern
