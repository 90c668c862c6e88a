/*
 * Grows two-copy pairs into dense two-dimensional tilings, keeping a short list after each stage.
 * A pair is painted into one cluster mask, the cluster is tested against itself at repeat vectors,
 * rows of two and then four clusters are scored, and the best rows look for a second vector that
 * completes a lattice. Angles near the good candidates are searched again when the scores reach a
 * share of the baseline. One StagedContext carries the request, the cache of turned masks and the
 * pixel totals through all stages, while candidates share their cluster by pointer. Stops and
 * exceeded limits are errors; finding no tiling gives an empty list.
 */
#include "nesting/pattern/pattern_staged.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nesting/pattern/detail/stable_merge_sort.hpp"
#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_relative.hpp"

namespace brennholt::pattern {
namespace {

using Json = nlohmann::json;
using models::PatternPair;

// Caps the grid of the row-vector scan and, separately, the coarse grid of the second-vector scan.
constexpr std::uint64_t kMaxScanPoints = 4'000'000;
constexpr std::string_view kPairPhase = "PAIR \u2192 4 COPY";
constexpr std::string_view kRowPhase = "4 COPY \u2192 8 COPY + 2\u00b0 REFINE";
constexpr std::string_view kFinePhase = "8 COPY \u2192 0.5\u00b0 FINE";
constexpr std::string_view kFineTilePhase = "8 COPY \u2192 FINE \u2192 2D TILE";
constexpr std::string_view kTilePhase = "8 COPY \u2192 2D TILE";

// The cast truncates toward zero, so callers apply ceil or floor first. NaN becomes 0, and
// clamping keeps the cast defined.
std::int32_t saturated32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// JSON has no notation for infinity or NaN, so such values are written as null.
Json number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

void report(const ProgressSink& progress, std::string_view phase, double value) {
  if (progress) progress(phase, value);
}

// Bounds each number so that later offset sums stay small. The angle must lie on a half degree,
// which lets its cache key give back the same angle: 37.5 has key 75, and 75 · 0.5 is 37.5. The
// offsets are widened before abs because the lowest 32-bit value has no positive counterpart.
bool pair_is_valid(const PatternPair& p) {
  const auto within = [](double v) { return std::isfinite(v) && std::abs(v) <= 1'000'000; };
  if (!within(p.angle) || 2 * p.angle != std::floor(2 * p.angle)) return false;
  if (std::abs(static_cast<std::int64_t>(p.dx)) > 10'000 || std::abs(static_cast<std::int64_t>(p.dy)) > 10'000) return false;
  if (!within(p.dcx) || !within(p.dcy) || !within(p.density) || !within(p.inter) || !within(p.pre)) return false;
  return (!p.contact || within(*p.contact)) && (!p.score || within(*p.score));
}

// A collision test answers only yes or no, so callers come here afterwards to look at the stop
// flag and the work count before they rely on its answers. The count belongs to one mask, which
// makes the limit one per cluster and not one for the whole search.
StepStatus budget(const StagedContext& context, const PatternMask& mask) {
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  if (mask.work > kPairSearchWorkLimit) return fail(kPairSearchWorkExceeded);
  return {};
}

double rank_score(const StagedCandidate& c, int mode) {
  const double contact = c.pair.contact.value_or(0);
  if (mode == 4) return 0.88 * c.growth4 + 0.07 * contact + 0.05 * c.pair.density;
  return 0.9 * c.growth8 + 0.06 * c.growth4 + 0.025 * contact + 0.015 * c.pair.density;
}

// Counts grid points with both ends considered: −10 to 10 in steps of 3 gives 20 / 3 + 1 = 7. The
// difference is taken in 64 bits because it may not fit in 32.
std::size_t steps(double from, double to, std::int32_t step) {
  return static_cast<std::size_t>((static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from)) / step + 1);
}

}  // namespace

// The mask check comes first because it bounds w and h, which the area test then multiplies. A
// baseline of 0 is valid and means there is none to compare with: it opens both angle-refinement
// gates in run_staged_patterns.
bool staged_request_is_valid(const StagedRequest& r) {
  if (!part_mask_is_valid(r.w, r.h, r.mask) || r.gap_px > 256) return false;
  if (!std::isfinite(r.area) || r.area <= 0 || r.area > static_cast<double>(r.w * r.h)) return false;
  if (r.wide.size() > 36 || !std::all_of(r.wide.begin(), r.wide.end(), pair_is_valid)) return false;
  if (!std::isfinite(r.baseline_tile) || r.baseline_tile < 0 || r.baseline_tile > 2) return false;
  return trig_table_is_valid(r.trig);
}

std::uint64_t staged_variant_key(double degrees) {
  const double folded = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  const double twice = std::floor(2 * folded + 0.5);
  if (!(twice >= 0)) return 0;
  const std::uint64_t key = twice >= 1.8446744073709552e19 ? std::numeric_limits<std::uint64_t>::max()
                                                           : static_cast<std::uint64_t>(twice);
  return key % 720;
}

// Turns the part by the key's angle and not by the raw one, so all angles that round to one key
// share one mask. It returns the key, with which callers fetch the mask from the context.
std::expected<std::uint64_t, std::string> check_staged_variant_cache(StagedContext& context, double degrees) {
  const std::uint64_t key = staged_variant_key(degrees);
  if (context.variants.contains(key)) return key;
  const StagedRequest& r = context.request;
  auto turned = build_angle_variant(r.w, r.h, r.mask, r.trig, static_cast<double>(key) * 0.5, context.stop);
  if (!turned) return std::unexpected(turned.error());
  const std::uint64_t pixels = static_cast<std::uint64_t>(turned->width) * turned->height;
  // The limit covers all cached masks together. The total is raised only after this test, so a
  // refused mask is neither counted nor stored.
  if (context.variant_pixels + pixels > kStagedVariantPixels) return fail(kStagedCacheExceeded);
  context.variant_pixels += pixels;
  context.variants.emplace(key, std::make_shared<const TurnedMask>(std::move(*turned)));
  return key;
}

// Places n clusters at 0, v, 2v and so on, and returns the share of their common box that 2n parts
// fill. Two clusters in the row differ by some i·v with i below n, so n − 1 tests cover all pairs:
// three tests for four clusters, not six. An empty optional means a zero vector or a collision; an
// error means a stop or an exceeded limit.
std::expected<std::optional<double>, std::string> staged_row_density(StagedContext& context, StagedCluster& cluster,
                                                                     Vector v, std::int32_t n) {
  if (v.dx == 0 && v.dy == 0) return std::optional<double>();
  for (std::int32_t i = 1; i < n; ++i)
    if (pattern_collides_at(cluster.mask, i * v.dx, i * v.dy)) {
      // Checked even after a collision, so that a stop or an overrun is reported as an error and
      // not as a vector that does not fit.
      if (auto s = budget(context, cluster.mask); !s) return std::unexpected(s.error());
      return std::optional<double>();
    }
  if (auto s = budget(context, cluster.mask); !s) return std::unexpected(s.error());
  // The sums are formed unsigned, where wrapping is defined. A 100 × 60 cluster repeated twice by
  // (90, 10) needs a 190 × 70 box; with part area 2500 the density is 10000 / 13300, about 0.75.
  const std::int32_t bw = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::abs(v.dx)) * static_cast<std::uint32_t>(n - 1) +
                                                    static_cast<std::uint32_t>(cluster.w));
  const std::int32_t bh = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::abs(v.dy)) * static_cast<std::uint32_t>(n - 1) +
                                                    static_cast<std::uint32_t>(cluster.h));
  const std::int32_t box = static_cast<std::int32_t>(static_cast<std::uint32_t>(bw) * static_cast<std::uint32_t>(bh));
  return std::optional<double>(2.0 * n * context.request.area / std::max(box, 1));
}

// Builds the cluster for one pair and returns at most five repeat vectors for it, densest
// two-cluster row first. A hint restricts the scan to the pixels within radius of an earlier
// vector; without one, a coarse grid covers the neighbourhood and radius is not used. The returned
// candidates all point to the same cluster.
std::expected<std::vector<StagedCandidate>, std::string> scan_staged_vectors(StagedContext& context,
                                                                             const PatternPair& pair,
                                                                             std::optional<Vector> hint,
                                                                             std::int32_t radius) {
  if (stop_requested(context.stop)) return fail(kPatternStopped);
  auto key = check_staged_variant_cache(context, pair.angle);
  if (!key) return std::unexpected(key.error());
  const TurnedMask& v = *context.variants.at(*key);
  const StagedRequest& r = context.request;
  const auto w = static_cast<std::int64_t>(r.w), h = static_cast<std::int64_t>(r.h);
  const auto vw = static_cast<std::int64_t>(v.width), vh = static_cast<std::int64_t>(v.height);
  // Shifts both copies so that neither starts at a negative coordinate. With dx = −30, w = 100 and
  // a turned width of 80, ox is 30 and W is max(50, 100) + 30 = 130.
  const std::int64_t ox = -std::min<std::int64_t>(pair.dx, 0), oy = -std::min<std::int64_t>(pair.dy, 0);
  const std::int64_t W = std::max(pair.dx + vw, w) + ox, H = std::max(pair.dy + vh, h) + oy;
  if (W < 1 || W > 8192 || H < 1 || H > 8192 || W * H > 16'000'000) return fail(kStagedClusterTooLarge);
  // A running total over every cluster built with this context. Nothing here lowers it, so
  // clusters that have since been dropped still count.
  if (context.cluster_pixels + static_cast<std::uint64_t>(W * H) > kStagedClusterPixels)
    return fail(kStagedAllocationExceeded);
  context.cluster_pixels += static_cast<std::uint64_t>(W * H);

  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(W * H), 0);
  // Writes only material pixels, so the empty corners of the turned box do not erase the copy
  // painted before it. Pixels that fall outside the bitmap are skipped.
  const auto paint = [&](const std::vector<std::uint8_t>& source, std::int64_t sw, std::int64_t sh, std::int64_t at_x,
                         std::int64_t at_y) -> StepStatus {
    for (std::int64_t y = 0; y < sh; ++y) {
      if (stop_requested(context.stop)) return fail(kPatternStopped);
      const std::int64_t ty = y + at_y;
      if (ty < 0 || ty >= H) continue;
      for (std::int64_t x = 0; x < sw; ++x) {
        const std::int64_t tx = x + at_x;
        if (tx >= 0 && tx < W && source[static_cast<std::size_t>(y * sw + x)] == 1)
          bitmap[static_cast<std::size_t>(ty * W + tx)] = 1;
      }
    }
    return {};
  };
  if (auto s = paint(r.mask, w, h, ox, oy); !s) return std::unexpected(s.error());
  if (auto s = paint(v.mask, vw, vh, pair.dx + ox, pair.dy + oy); !s) return std::unexpected(s.error());

  auto cluster = std::make_shared<StagedCluster>();
  // Centres are stored in the cluster's own pixel frame, with the shift ox, oy included, so they
  // match the painted bitmap.
  cluster->copies = {{static_cast<double>(w) / 2 + static_cast<double>(ox), static_cast<double>(h) / 2 + static_cast<double>(oy), 0},
                     {static_cast<double>(vw) / 2 + static_cast<double>(pair.dx + ox),
                      static_cast<double>(vh) / 2 + static_cast<double>(pair.dy + oy), pair.angle}};
  cluster->w = static_cast<std::int32_t>(W);
  cluster->h = static_cast<std::int32_t>(H);
  auto mask = build_pattern_mask(bitmap, cluster->w, cluster->h, static_cast<std::int32_t>(r.gap_px), context.stop);
  if (!mask) return std::unexpected(mask.error());
  cluster->mask = std::move(*mask);
  bitmap = {};

  std::int32_t xmin, xmax, ymin, ymax, s;
  if (hint) {
    xmin = hint->dx - radius, xmax = hint->dx + radius, ymin = hint->dy - radius, ymax = hint->dy + radius, s = 1;
  } else {
    // The upper half is enough, because v and −v describe the same row. The step grows with the
    // shorter side of the cluster: 204 pixels give 204 / 34 = 6, and small clusters use at least
    // 2.
    const auto g = static_cast<double>(r.gap_px);
    const std::int32_t rx = saturated32(std::ceil(g + 1.28 * static_cast<double>(W)));
    const std::int32_t ry = saturated32(std::ceil(g + 1.28 * static_cast<double>(H)));
    xmin = -rx, xmax = rx, ymin = 0, ymax = ry;
    s = std::max(2, saturated32(std::floor(static_cast<double>(std::min(W, H)) / 34 + 0.5)));
  }
  if (steps(xmin, xmax, s) * steps(ymin, ymax, s) > kMaxScanPoints) return fail(kStagedScanTooLarge);

  std::vector<StagedCandidate> found;
  for (std::int32_t y = ymin; y <= ymax; y += s) {
    if (stop_requested(context.stop)) return fail(kPatternStopped);
    for (std::int32_t x = xmin; x <= xmax; x += s) {
      // Drops the mirrored half, which a hinted window can reach, and vectors shorter than two
      // pixels. On the line y = 0 only the positive side is kept.
      if (y < 0 || (y == 0 && x <= 0) || std::hypot(x, y) < 2) continue;
      if (pattern_collides_at(cluster->mask, x, y)) continue;
      auto g4 = staged_row_density(context, *cluster, {x, y}, 2);
      if (!g4) return std::unexpected(g4.error());
      if (!*g4) continue;
      found.push_back({pair, cluster, {x, y}, **g4, 0});
    }
  }
  // Colliding points are skipped above without a look at the budget, so an overrun during the scan
  // is caught here, before the results are used.
  if (auto st = budget(context, cluster->mask); !st) return std::unexpected(st.error());
  detail::stable_merge_sort(found, [](const StagedCandidate& a, const StagedCandidate& b) {
    return detail::total_greater(a.growth4, b.growth4);
  });
  // Points come best first, so each kept vector is the densest of its surroundings. A step of 6
  // asks for more than 9 pixels between kept vectors; a step of 1 asks for more than 2.
  const double apart = std::max(1.5 * s, 2.0);
  std::vector<StagedCandidate> kept;
  for (StagedCandidate& c : found) {
    if (kept.size() >= 5) break;
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const StagedCandidate& k) {
      return std::hypot(c.vector.dx - k.vector.dx, c.vector.dy - k.vector.dy) <= apart;
    });
    if (!near) kept.push_back(std::move(c));
  }
  return kept;
}

// Varies the angle of a good candidate by up to span degrees. For each angle it searches the pair
// again near the old centre offset, then the repeat vector near the old one, and keeps only
// results whose row of four clusters is clear. These come back unranked, with growth8 filled in.
std::expected<std::vector<StagedCandidate>, std::string> pair_staged_variants(StagedContext& context,
                                                                              const StagedCandidate& c, double step,
                                                                              double span, double pair_radius,
                                                                              std::int32_t vector_radius) {
  const StagedRequest& r = context.request;
  std::vector<StagedCandidate> out;
  // The range is cut to 0..180, and the small addition keeps the last angle despite rounding in
  // the repeated sums. Angle 4 with span 6 and step 2 tries 0, 2, 4, 6, 8 and 10.
  const double lo = std::max(c.pair.angle - span, 0.0), hi = std::min(c.pair.angle + span, 180.0) + 1e-9;
  for (double a = lo; a <= hi; a += step) {
    if (stop_requested(context.stop)) return fail(kPatternStopped);
    auto key = check_staged_variant_cache(context, a);
    if (!key) return std::unexpected(key.error());
    const TurnedMask& v = *context.variants.at(*key);
    // Passes the key's angle and not a, so the angle of the found pairs is the one their mask was
    // really turned by. The old centre offset serves as the seed that keeps the search local.
    models::pattern_relative::Request request{
        r.w, r.h, r.mask, v.width, v.height, v.mask, static_cast<double>(*key) * 0.5, r.area, r.gap_px,
        models::pattern_relative::Seed{c.pair.dcx, c.pair.dcy}, pair_radius, 1, false, 24};
    auto pairs = search_relative_pairs(std::move(request), context.stop);
    if (!pairs) return std::unexpected(pairs.error());
    for (std::size_t i = 0; i < std::min<std::size_t>(3, pairs->size()); ++i) {
      auto scanned = scan_staged_vectors(context, (*pairs)[i], c.vector, vector_radius);
      if (!scanned) return std::unexpected(scanned.error());
      for (StagedCandidate& candidate : *scanned) {
        auto g8 = staged_row_density(context, *candidate.cluster, candidate.vector, 4);
        if (!g8) return std::unexpected(g8.error());
        if (!*g8) continue;
        candidate.growth8 = **g8;
        out.push_back(std::move(candidate));
      }
    }
  }
  return out;
}

// Keeps the best candidates greedily, up to keep. One is dropped only when angle, vector and
// centre offset are all close to those of a better one; a difference in any of the three is enough
// to stay. The sort is stable, so equal scores keep their incoming order.
std::vector<StagedCandidate> rank_staged_candidates(std::vector<StagedCandidate> candidates, std::size_t keep,
                                                    int mode) {
  detail::stable_merge_sort(candidates, [mode](const StagedCandidate& a, const StagedCandidate& b) {
    return detail::total_greater(rank_score(a, mode), rank_score(b, mode));
  });
  std::vector<StagedCandidate> kept;
  for (StagedCandidate& c : candidates) {
    if (kept.size() >= keep) break;
    const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const StagedCandidate& k) {
      return std::abs(c.pair.angle - k.pair.angle) <= 1 &&
             std::hypot(c.vector.dx - k.vector.dx, c.vector.dy - k.vector.dy) <= 3 &&
             std::hypot(c.pair.dcx - k.pair.dcx, c.pair.dcy - k.pair.dcy) <= 2;
    });
    if (!duplicate) kept.push_back(std::move(c));
  }
  return kept;
}

// Looks for a second vector v2 that, together with the candidate's row vector v1, repeats the
// cluster over the plane. A grid of every second pixel finds rough places, the best of them are
// refined pixel by pixel, and the densest clear vectors are measured on three finite tiles. It
// returns at most five records, or none when v1 itself does not hold.
std::expected<std::vector<Json>, std::string> scan_staged_repeats(StagedContext& context, const StagedCandidate& c) {
  StagedCluster& cluster = *c.cluster;
  PatternMask& mask = cluster.mask;
  const Vector v1 = c.vector;
  const double area = context.request.area;
  const auto gap = static_cast<double>(context.request.gap_px);
  if ((v1.dx == 0 && v1.dy == 0) || std::hypot(v1.dx, v1.dy) < 2 || pattern_collides_at(mask, v1.dx, v1.dy)) {
    if (auto s = budget(context, mask); !s) return std::unexpected(s.error());
    return std::vector<Json>{};
  }
  const std::int32_t rx = saturated32(std::ceil(1.55 * cluster.w + gap)), ry = saturated32(std::ceil(1.55 * cluster.h + gap));
  const std::int32_t ymin = std::max(1, saturated32(std::floor(0.18 * cluster.h)));
  // Stepping by 2 from −rx to rx visits rx + 1 columns: for rx = 5 these are −5, −3, −1, 1, 3 and
  // 5.
  if ((static_cast<std::int64_t>(rx) + 1) * ((ry - ymin) / 2 + 1) > static_cast<std::int64_t>(kMaxScanPoints))
    return fail(kStagedRepeatScanTooLarge);

  struct Entry {
    std::int32_t x = 0, y = 0;
    double d = 0;
  };
  const auto test = [&](std::int32_t x, std::int32_t y) -> std::optional<Entry> {
    // The cross product is the area of one lattice cell, which holds the two parts of the cluster.
    // v1 = (90, 0) and v2 = (20, 60) give 5400, so parts of area 2500 reach a density of 0.926.
    const double cell = std::abs(static_cast<double>(y) * v1.dx - static_cast<double>(x) * v1.dy);
    const double d = 2 * area / std::max(cell, 1.0);
    // Plain arithmetic rules out cells too small for two parts before the collision test is spent
    // on them. A v2 parallel to v1 has cell area 0 and is dropped here too.
    if (cell < 0.985 * 2 * area || d > 1.03) return std::nullopt;
    if (pattern_collides_at(mask, x, y)) return std::nullopt;
    return Entry{x, y, d};
  };
  const auto by_density = [](const Entry& a, const Entry& b) { return detail::total_greater(a.d, b.d); };
  std::vector<Entry> coarse;
  for (std::int32_t y = ymin; y <= ry; y += 2) {
    if (stop_requested(context.stop)) return fail(kPatternStopped);
    for (std::int32_t x = -rx; x <= rx; x += 2)
      if (auto e = test(x, y)) coarse.push_back(*e);
  }
  if (auto s = budget(context, mask); !s) return std::unexpected(s.error());
  detail::stable_merge_sort(coarse, by_density);
  std::vector<Entry> selected;
  for (const Entry& e : coarse) {
    if (selected.size() >= 22) break;
    // Keeps the starting points more than 4 pixels apart, so that refinement is not spent on a
    // single dense spot.
    if (std::none_of(selected.begin(), selected.end(),
                     [&](const Entry& k) { return std::hypot(e.x - k.x, e.y - k.y) <= 4; }))
      selected.push_back(e);
  }
  std::vector<Entry> refined;
  // Tries the 49 pixels around each of the first ten starting points, which recovers the positions
  // the coarse grid stepped over.
  for (std::size_t i = 0; i < std::min<std::size_t>(10, selected.size()); ++i)
    for (std::int32_t y = selected[i].y - 3; y <= selected[i].y + 3; ++y)
      for (std::int32_t x = selected[i].x - 3; x <= selected[i].x + 3; ++x)
        if (auto e = test(x, y)) refined.push_back(*e);
  if (auto s = check_pair_search_budget(mask); !s) return std::unexpected(s.error());
  detail::stable_merge_sort(refined, by_density);

  // Takes the extreme offsets of the tile and adds one cluster size. The minimum is tracked as
  // well because either vector may point left. For v1 = (90, 0), v2 = (−20, 60), a 100 × 60
  // cluster and 9 × 3 copies, x runs from −40 to 720, so the box is 860 × 180.
  const auto box_of = [&](Vector v2, std::int32_t cols, std::int32_t rows) {
    std::int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (std::int64_t i = 0; i < cols; ++i)
      for (std::int64_t j = 0; j < rows; ++j) {
        const std::int64_t x = i * v1.dx + j * v2.dx, y = i * v1.dy + j * v2.dy;
        min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    return std::array<std::int32_t, 2>{static_cast<std::int32_t>(max_x + cluster.w - min_x),
                                       static_cast<std::int32_t>(max_y + cluster.h - min_y)};
  };
  constexpr std::array<std::array<std::int32_t, 2>, 3> kTiles{{{9, 3}, {8, 4}, {7, 5}}};
  std::vector<Json> records;
  for (const Entry& e : refined) {
    if (stop_requested(context.stop)) return fail(kPatternStopped);
    if (records.size() >= 5) break;
    const Vector v2{e.x, e.y};
    // The smaller reach is tested first, so a vector that fails it does not cost the larger tile
    // tests. Refined vectors come densest first, so the loop can end at five records.
    const bool clear = lattice_is_clear(mask, v1, v2, 3, 3);
    if (auto s = budget(context, mask); !s) return std::unexpected(s.error());
    if (!clear) continue;
    std::array<double, 3> densities{};
    Json boxes = Json::array();
    bool tiles_clear = true;
    for (std::size_t t = 0; t < 3; ++t) {
      const auto [cols, rows] = kTiles[t];
      // Clusters in the same tile differ by at most cols − 1 columns and rows − 1 rows, which is
      // why the reach is one less than the tile.
      if (!lattice_is_clear(mask, v1, v2, cols - 1, rows - 1)) {
        if (auto s = check_pair_search_budget(mask); !s) return std::unexpected(s.error());
        tiles_clear = false;
        break;
      }
      if (auto s = budget(context, mask); !s) return std::unexpected(s.error());
      const auto box = box_of(v2, cols, rows);
      densities[t] = cols * rows * 2 * area / std::max(static_cast<double>(box[0]) * box[1], 1.0);
      boxes.push_back({static_cast<double>(box[0]), static_cast<double>(box[1])});
    }
    if (!tiles_clear) continue;
    const double mean = (densities[0] + densities[1] + densities[2]) / 3;
    const double minimum = std::min({densities[0], densities[1], densities[2]});
    // The weakest of the three shapes counts extra, so a vector that suits only one shape ranks
    // lower. Densities 0.80, 0.84 and 0.88 have mean 0.84 and give 0.256 + 0.5712 = 0.8272.
    const double tile = 0.32 * minimum + 0.68 * mean;
    const double contact = c.pair.contact.value_or(0);
    const double score = 0.72 * tile + 0.12 * e.d + 0.08 * c.growth8 + 0.05 * c.growth4 + 0.03 * contact;
    Json basis = Json::array();
    for (const StagedCopy& copy : cluster.copies)
      basis.push_back({{"cx", copy.cx}, {"cy", copy.cy}, {"angle", copy.angle}});
    // The first copy is the unturned part, so its angle is written as the integer 0.
    basis[0]["angle"] = 0;
    records.push_back(Json{{"v1", {{"dx", v1.dx}, {"dy", v1.dy}}},
                           {"v2", {{"dx", v2.dx}, {"dy", v2.dy}}},
                           {"basis", std::move(basis)},
                           {"basisCount", 2},
                           {"relativeAngle", number_or_null(c.pair.angle)},
                           {"growth4", number_or_null(c.growth4)},
                           {"growth8", number_or_null(c.growth8)},
                           {"density", number_or_null(e.d)},
                           {"contact", number_or_null(contact)},
                           {"inter", number_or_null(c.pair.inter)},
                           {"tileDensity", number_or_null(tile)},
                           {"tileDensityAvg", number_or_null(mean)},
                           {"tileDensityMin", number_or_null(minimum)},
                           {"tileDensities", {number_or_null(densities[0]), number_or_null(densities[1]),
                                              number_or_null(densities[2])}},
                           {"tileBoxes", std::move(boxes)},
                           {"score", number_or_null(score)},
                           {"baseScore", number_or_null(score)},
                           {"cellArea", std::abs(static_cast<double>(v1.dx) * v2.dy - static_cast<double>(v1.dy) * v2.dx)},
                           {"source", kStagedSource}});
  }
  return records;
}

// Runs the stages in order: row vectors for the given pairs, rows of four with an angle search, a
// finer angle search, then the second vector. An empty list after either of the first two stages
// ends the run early without an error.
std::expected<std::vector<Json>, std::string> run_staged_patterns(StagedRequest request, const StopFlag& stop,
                                                                  const ProgressSink& progress) {
  if (!staged_request_is_valid(request)) return fail(kInvalidStagedRequest);
  StagedContext context(std::move(request), stop);
  if (stop_requested(stop)) return fail(kPatternStopped);
  // The request has been moved into the context, so from here on it must be read through r.
  const StagedRequest& r = context.request;

  std::vector<StagedCandidate> a;
  // Only the first 28 pairs are used, in the order given, so the caller's ordering decides which
  // ones take part.
  const std::size_t pairs = std::min<std::size_t>(28, r.wide.size());
  for (std::size_t k = 0; k < pairs; ++k) {
    auto found = scan_staged_vectors(context, r.wide[k], std::nullopt, 0);
    if (!found) return std::unexpected(found.error());
    for (StagedCandidate& c : *found) a.push_back(std::move(c));
    report(progress, kPairPhase, static_cast<double>(k + 1) / static_cast<double>(std::max<std::size_t>(1, pairs)));
  }
  a = rank_staged_candidates(std::move(a), 12, 4);
  if (a.empty()) return std::vector<Json>{};
  // The maximum is searched for because the ranking also weighs contact and density, so the first
  // candidate need not have the highest growth4.
  double g4 = -std::numeric_limits<double>::infinity();
  for (const auto& c : a) g4 = std::max(g4, c.growth4);
  // Good rows earn the broader search: with a baseline of 0.8, a growth4 of 0.576 or more keeps
  // ten candidates and tries nearby angles. Otherwise six go on with the angle they have.
  const bool wide = g4 >= 0.72 * r.baseline_tile || r.baseline_tile == 0;
  std::vector<StagedCandidate> b(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(a.size(), wide ? 10 : 6)));
  // A cluster lives as long as a candidate points to it, so clearing the list frees the masks that
  // did not make the cut. The same holds for b and d below.
  a.clear();

  std::vector<StagedCandidate> c_list;
  for (std::size_t k = 0; k < b.size(); ++k) {
    // The candidate's own row may collide at four clusters; it is then left out, but its
    // neighbouring angles are still tried.
    auto g8 = staged_row_density(context, *b[k].cluster, b[k].vector, 4);
    if (!g8) return std::unexpected(g8.error());
    if (*g8) {
      StagedCandidate copy = b[k];
      copy.growth8 = **g8;
      c_list.push_back(std::move(copy));
    }
    if (wide) {
      auto paired = pair_staged_variants(context, b[k], 2, 6, 5, 6);
      if (!paired) return std::unexpected(paired.error());
      for (StagedCandidate& p : *paired) c_list.push_back(std::move(p));
    }
    report(progress, kRowPhase, static_cast<double>(k + 1) / static_cast<double>(std::max<std::size_t>(1, b.size())));
  }
  b.clear();
  std::vector<StagedCandidate> d = rank_staged_candidates(std::move(c_list), 8, 8);
  if (d.empty()) return std::vector<Json>{};
  double g8 = -std::numeric_limits<double>::infinity();
  for (const auto& c : d) g8 = std::max(g8, c.growth8);

  std::vector<StagedCandidate> f;
  std::string_view tile_phase = kTilePhase;
  if (wide && (r.baseline_tile == 0 || g8 >= 0.78 * r.baseline_tile)) {
    // Starts from the coarse list, so candidates that refinement does not improve still compete
    // for the six places.
    std::vector<StagedCandidate> e = d;
    const std::size_t fine = std::min<std::size_t>(4, d.size());
    for (std::size_t k = 0; k < fine; ++k) {
      // Half-degree steps within 1.5 degrees and windows of 3 pixels narrow the earlier search,
      // which used 2-degree steps within 6 degrees.
      auto paired = pair_staged_variants(context, d[k], 0.5, 1.5, 3, 3);
      if (!paired) return std::unexpected(paired.error());
      for (StagedCandidate& p : *paired) e.push_back(std::move(p));
      report(progress, kFinePhase, static_cast<double>(k + 1) / static_cast<double>(std::max<std::size_t>(1, fine)));
    }
    f = rank_staged_candidates(std::move(e), 6, 8);
    tile_phase = kFineTilePhase;
  } else {
    f.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, d.size())));
  }
  d.clear();

  std::vector<Json> records;
  for (std::size_t k = 0; k < f.size(); ++k) {
    auto found = scan_staged_repeats(context, f[k]);
    if (!found) return std::unexpected(found.error());
    // Records are appended candidate by candidate and not sorted by score across candidates, so
    // the first record need not be the best one.
    for (Json& record : *found) records.push_back(std::move(record));
    report(progress, tile_phase, static_cast<double>(k + 1) / static_cast<double>(std::max<std::size_t>(1, f.size())));
  }
  // A stop raised during the last scan still ends in an error, so a cut-short list is not returned
  // as a full result.
  if (stop_requested(stop)) return fail(kPatternStopped);
  return records;
}

}  // namespace brennholt::pattern
