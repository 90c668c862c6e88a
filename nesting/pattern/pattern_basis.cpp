/*
 * Finds the best repeat lattice for a cluster of two copies. The search validates the request,
 * builds a collision mask with the gap, and collects clear repeat vectors by a coarse scan and a
 * refinement around its best points. Two vectors at a time then form cells, which are filtered by
 * area and angle, ranked by density and tested for collisions. The survivors are probed for the
 * coverage of a window, and a weighted score picks the winner. One mask serves all collision tests
 * and one step counter runs through all probes, so their limits apply to the whole search.
 */
#include "nesting/pattern/pattern_basis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "records/json_writer.hpp"
#include "nesting/pattern/detail/stable_merge_sort.hpp"
#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_rotation.hpp"

namespace brennholt::pattern {
namespace {

constexpr double kPi = 3.141592653589793;
// Counts lattice points tried over all the probes of one search, not per candidate.
constexpr std::uint64_t kProbeWorkLimit = 500'000'000;
constexpr std::uint64_t kMaxScanPoints = 4'000'000;
// The number of collision-free cells that go on to the probe, which visits many samples for each
// of them.
constexpr std::size_t kMaxClean = 48;

// A cell spanned by two repeat vectors. The value micro16 stays 0 until the cell has passed the
// collision tests of search_pattern_basis, so it means nothing before that.
struct PairCandidate {
  Vector v1;
  Vector v2;
  double density = 0;
  double cell_area = 0;
  double micro16 = 0;
};

// Saturates at the ends of the 32-bit range and turns NaN into 0. A plain cast of such a value
// would be undefined behaviour.
std::int32_t to_int32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Keeps the low 32 bits, so 3,000,000,000 becomes -1,294,967,296. This differs from to_int32,
// which clamps.
std::int32_t wrap32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The density compares two items with the bounding box of the cluster and its shifted copy. An
// item area of 4000 in a 100 by 50 mask, moved by (100, 0), gives 8000 / (200 * 50) = 0.8.
RepeatVector make_vector(const BasisRequest& r, std::int32_t x, std::int32_t y, std::uint64_t order) {
  RepeatVector v;
  v.dx = x, v.dy = y, v.order = order;
  v.length = std::hypot(static_cast<double>(x), static_cast<double>(y));
  // Folds the direction into 0 up to but not including 180 degrees, so opposite vectors get the
  // same angle: (0, 1) gives 270 mod 180 = 90, and (0, -1) gives 90 as well.
  v.angle = std::fmod(std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180 / kPi + 180, 180.0);
  std::int32_t box = wrap32((static_cast<std::int64_t>(r.w) + std::abs(static_cast<std::int64_t>(x))) *
                            (static_cast<std::int64_t>(r.h) + std::abs(static_cast<std::int64_t>(y))));
  if (box < 2) box = 1;
  v.density = 2 * r.item_area / std::max<double>(box, 1);
  return v;
}

// The folded angle gives sectors 0 to 17; 95 degrees falls into sector 9.
std::int64_t sector_of(const RepeatVector& v) { return static_cast<std::int64_t>(std::floor(v.angle / 10)); }

// B1: pair density highest first, then the shorter.
bool before_b1(const RepeatVector& a, const RepeatVector& b) {
  if (detail::total_order_key(a.density) != detail::total_order_key(b.density))
    return detail::total_greater(a.density, b.density);
  return detail::total_order_key(a.length) < detail::total_order_key(b.length);
}
// B2: the shorter first.
bool before_b2(const RepeatVector& a, const RepeatVector& b) {
  return detail::total_order_key(a.length) < detail::total_order_key(b.length);
}

// A probe sample tries the lattice points (a + k) V1 + (b + m) V2, k outer and m inner, each
// in −range … range, and stops at the first one whose copy covers the sample.
struct SampleWalk {
  std::uint64_t steps = 0;  // points tried, the covering one included
  bool hit = false;
};

// Coordinates are local to one copy of the cluster. The range test must come before the mask
// access, since the walks pass points far outside the mask.
bool covers(const BasisRequest& r, std::int64_t lx, std::int64_t ly) {
  const auto w = static_cast<std::int64_t>(r.w), h = static_cast<std::int64_t>(r.h);
  return lx >= 0 && ly >= 0 && lx < w && ly < h && r.mask[static_cast<std::size_t>(ly * w + lx)] == 1;
}

// The parameters a and b name the cell that holds the sample; the walk looks around it because a
// copy anchored in a neighbouring cell can reach into this one. A range of 1 tries up to 9 points
// and a range of 3 up to 49.
SampleWalk walk_sample(const BasisRequest& r, Vector v1, Vector v2, double px, double py, double a, double b,
                       std::int64_t range) {
  SampleWalk walk;
  for (std::int64_t k = -range; k <= range; ++k)
    for (std::int64_t m = -range; m <= range; ++m) {
      ++walk.steps;
      const double ka = static_cast<double>(k) + a, mb = static_cast<double>(m) + b;
      // Subtracting the lattice point from the sample gives the sample's pixel within that copy.
      // The result saturates, so a very distant point still lands outside the mask.
      const std::int64_t lx = to_int32(std::floor(px - ka * v1.dx - mb * v2.dx));
      const std::int64_t ly = to_int32(std::floor(py - ka * v1.dy - mb * v2.dy));
      if (covers(r, lx, ly)) return walk.hit = true, walk;
    }
  return walk;
}

// True when every point of `walk_sample` is computed exactly in doubles: the sample point on a
// half pixel, a and b whole and small, the vectors small. Its floors are then the sample's
// floor minus whole multiples of the vectors, the same numbers in integers.
bool exact_in_integers(double px, double py, double a, double b, Vector v1, Vector v2) {
  // With vectors and cell numbers up to 2^20, products stay near 2^40, far below the 2^53 up to
  // which doubles hold all whole numbers, so half pixels are kept exactly as well.
  constexpr double kSmall = 1 << 20, kPoint = 1099511627776.0;  // 2^20, 2^40
  const auto half_pixel = [](double v) { return std::abs(v) <= kPoint && 2 * v == std::floor(2 * v); };
  const auto small = [](std::int32_t v) { return std::abs(static_cast<std::int64_t>(v)) <= (1 << 20); };
  return half_pixel(px) && half_pixel(py) && std::abs(a) <= kSmall && std::abs(b) <= kSmall && small(v1.dx) &&
         small(v1.dy) && small(v2.dx) && small(v2.dy);
}

// `walk_sample` in integer steps along the lattice rows; the answer and the steps are the same.
SampleWalk walk_sample_integers(const BasisRequest& r, Vector v1, Vector v2, double px, double py, double a, double b,
                                std::int64_t range) {
  // These casts lose nothing because exact_in_integers has bounded a and b and the probe has
  // floored them. Calling this function without that check would break its agreement with
  // walk_sample.
  const auto ai = static_cast<std::int64_t>(a), bi = static_cast<std::int64_t>(b);
  // Taking whole numbers away after the floor gives the same pixel as before it: floor(12.5 - 7)
  // and floor(12.5) - 7 are both 5.
  const std::int64_t x0 = static_cast<std::int64_t>(std::floor(px)) - ai * v1.dx - bi * v2.dx;
  const std::int64_t y0 = static_cast<std::int64_t>(std::floor(py)) - ai * v1.dy - bi * v2.dy;
  SampleWalk walk;
  for (std::int64_t k = -range; k <= range; ++k) {
    // The row starts at m = -range, hence the added range times v2; the inner loop then subtracts
    // v2 once per step and needs no multiplication. The order of k and m must stay that of
    // walk_sample, or the step counts would differ.
    std::int64_t lx = x0 - k * v1.dx + range * v2.dx, ly = y0 - k * v1.dy + range * v2.dy;
    for (std::int64_t m = -range; m <= range; ++m, lx -= v2.dx, ly -= v2.dy) {
      ++walk.steps;
      if (covers(r, lx, ly)) return walk.hit = true, walk;
    }
  }
  return walk;
}

// B1, then the scan order: a strict order whose ranking is that of a stable B1 sort.
bool before_b1_then_scan(const RepeatVector& a, const RepeatVector& b) {
  if (before_b1(a, b) || before_b1(b, a)) return before_b1(a, b);
  return a.order < b.order;
}
// B2, then B1 and the scan order: the first of a stable B2 sort of the B1 ranking.
bool before_b2_then_b1(const RepeatVector& a, const RepeatVector& b) {
  if (before_b2(a, b) || before_b2(b, a)) return before_b2(a, b);
  return before_b1_then_scan(a, b);
}

StepStatus poll(const PatternMask& mask) { return check_pair_search_budget(mask); }

// JSON has no form for infinity or NaN, so such a value is written as null.
template <class J>
J number_value(double value) {
  return std::isfinite(value) ? J(value) : J(nullptr);
}

template <class J>
J numbers_value(std::span<const double> values) {
  J array = J::array();
  for (double v : values) array.push_back(number_value<J>(v));
  return array;
}

// One template fills both JSON types, which keeps their keys the same. With ordered_json the order
// of the assignments is the order of the output, so moving a line changes the written text.
template <class J>
J candidate_json(const BasisCandidate& c) {
  J basis = J::array();
  for (const auto& b : c.basis)
    basis.push_back(J{{"cx", number_value<J>(b.cx)}, {"cy", number_value<J>(b.cy)}, {"angle", number_value<J>(b.angle)}});
  const BasisProbe& p = c.probe;
  J out = J::object();
  out["v1"] = J{{"dx", c.v1.dx}, {"dy", c.v1.dy}};
  out["v2"] = J{{"dx", c.v2.dx}, {"dy", c.v2.dy}};
  out["basis"] = std::move(basis);
  // The count is a constant because basis_request_is_valid accepts exactly two basis entries.
  out["basisCount"] = 2u;
  out["relativeAngle"] = number_value<J>(c.relative_angle);
  out["density"] = number_value<J>(c.density);
  out["contact"] = number_value<J>(c.contact);
  out["inter"] = number_value<J>(c.inter);
  // The probe figures go out twice, under tile names here and under window names below, and the
  // score appears under three keys. A change to one of them has to be made to its twins.
  out["tileDensity"] = number_value<J>(p.blended);
  out["tileDensityAvg"] = number_value<J>(p.mean);
  out["tileDensityMin"] = number_value<J>(p.minimum);
  out["tileDensities"] = numbers_value<J>(p.phases);
  out["score"] = number_value<J>(c.score);
  out["baseScore"] = number_value<J>(c.score);
  out["cellArea"] = number_value<J>(c.cell_area);
  out["source"] = kDirectBasisSource;
  out["micro16Density"] = number_value<J>(c.micro16);
  out["windowDensity"] = number_value<J>(p.blended);
  out["windowAvg"] = number_value<J>(p.mean);
  out["windowMin"] = number_value<J>(p.minimum);
  out["windowPhases"] = numbers_value<J>(p.phases);
  // describe_lattice_candidate reads this key to shift its picture, along with v1, v2 and basis.
  out["windowDisplayPhase"] = numbers_value<J>(p.display_phase);
  out["windowDisplayDensity"] = number_value<J>(p.display_coverage);
  out["angleProbeScore"] = number_value<J>(c.score);
  return out;
}

// Builds a successful result without a candidate. Finding no lattice is an answer with a reason,
// while stops and exceeded limits travel as errors.
BasisResult with_reason(std::uint64_t n, std::string_view reason) {
  BasisResult result;
  result.repeat_vectors = n;
  result.reason = std::string(reason);
  return result;
}

}  // namespace

bool basis_request_is_valid(const BasisRequest& r) {
  if (!part_mask_is_valid(r.w, r.h, r.mask) || r.gap_px > 256) return false;
  const auto finite_within = [](double v, double bound) { return std::isfinite(v) && std::abs(v) <= bound; };
  // The area may reach twice the mask area, since the item is two copies and its area is the sum
  // of both, as direct_cluster_request sets it.
  if (!std::isfinite(r.item_area) || r.item_area <= 0 || r.item_area > 2.0 * static_cast<double>(r.w * r.h)) return false;
  if (r.basis.size() != 2) return false;
  for (const auto& b : r.basis)
    if (!finite_within(b.cx, 1e7) || !finite_within(b.cy, 1e7) || !finite_within(b.angle, 1e7)) return false;
  if (!finite_within(r.angle, 1e7)) return false;
  if (!std::isfinite(r.contact) || r.contact < 0 || r.contact > 1) return false;
  if (!std::isfinite(r.inter) || r.inter < 0 || r.inter > 1) return false;
  if (!std::isfinite(r.window_px) || r.window_px <= 0 || r.window_px > 100'000) return false;
  return std::isfinite(r.res_mm) && r.res_mm > 0;
}

// Works in three passes: a coarse grid finds clear offsets, a pixel-by-pixel search around
// selected seeds refines them, and a final choice spreads the result over directions. An empty or
// short list is not an error here; the caller turns it into a reason.
std::expected<std::vector<RepeatVector>, std::string> scan_basis2_vectors(const BasisRequest& r, PatternMask& mask) {
  const std::size_t cap = r.deep ? 120 : 84;
  const auto w = static_cast<double>(r.w), h = static_cast<double>(r.h), g = static_cast<double>(r.gap_px);
  // The scan reaches 1.72 times the size plus the gap and 4 pixels. A width of 100 with a gap of 2
  // gives 178 pixels to each side.
  const std::int32_t xr = to_int32(std::ceil(1.72 * w + g + 4)), yr = to_int32(std::ceil(1.72 * h + g + 4));
  // The grid step grows with the shorter side: 460 pixels give a step of 10, while small parts
  // scan with a step of 2.
  std::int32_t s = to_int32(std::floor(static_cast<double>(std::min(r.w, r.h)) / 46 + 0.5));
  if (s < 3) s = 2;
  // The number of grid points is estimated before the first collision test, so an oversized scan
  // is refused without doing the work.
  if (static_cast<std::int64_t>((2 * xr + 1) / s) * ((yr + 1) / s) > static_cast<std::int64_t>(kMaxScanPoints))
    return fail(kBasisScanTooLarge);

  const auto skipped = [](std::int32_t x, std::int32_t y) {
    // A vector and its opposite span the same lattice, so on the row y = 0 only positive x is
    // kept, and negative y is not scanned at all. Offsets shorter than 2 pixels are dropped as
    // well.
    return (y == 0 && x <= 0) || std::hypot(static_cast<double>(x), static_cast<double>(y)) < 2;
  };
  std::vector<RepeatVector> coarse;
  for (std::int32_t y = 0; y <= yr; y += s) {
    if (auto status = poll(mask); !status) return std::unexpected(status.error());
    for (std::int32_t x = -xr; x <= xr; x += s) {
      if (skipped(x, y) || pattern_collides_at(mask, x, y)) continue;
      // The order number is the position in the coarse list. It is unique there and serves below
      // both as the last sort key and as the identity of a seed.
      coarse.push_back(make_vector(r, x, y, coarse.size()));
    }
  }
  if (coarse.empty()) return coarse;

  // Seeds: the best three and the shortest of every 10° sector (sectors in the order they are
  // met), then the best 18 overall. Only the heads of the rankings are used, so they are
  // selected, with the scan order as the last key: the heads of the stable sorts.
  std::vector<std::int64_t> sectors;
  std::vector<std::vector<RepeatVector>> groups;
  for (const auto& v : coarse) {
    const auto at = static_cast<std::size_t>(std::find(sectors.begin(), sectors.end(), sector_of(v)) - sectors.begin());
    if (at == sectors.size()) sectors.push_back(sector_of(v)), groups.emplace_back();
    groups[at].push_back(v);
  }
  std::vector<RepeatVector> seeds;
  const auto seeded = [&](std::uint64_t order) {
    return std::any_of(seeds.begin(), seeds.end(), [&](const RepeatVector& s2) { return s2.order == order; });
  };
  // Each sector gives at most four seeds. The shortest is added on its own because the density
  // ranking can pass it over, and it is skipped if it is already among the best three.
  for (std::vector<RepeatVector>& members : groups) {
    const std::size_t best = std::min<std::size_t>(3, members.size());
    std::partial_sort(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(best), members.end(),
                      before_b1_then_scan);
    seeds.insert(seeds.end(), members.begin(), members.begin() + static_cast<std::ptrdiff_t>(best));
    const RepeatVector& shortest = *std::min_element(members.begin(), members.end(), before_b2_then_b1);
    if (!seeded(shortest.order)) seeds.push_back(shortest);
  }
  std::vector<RepeatVector> ranked = coarse;
  const std::size_t head = std::min<std::size_t>(18, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(head), ranked.end(),
                    before_b1_then_scan);
  // The overall best may come from one crowded sector whose quota of three is used up, so this
  // pass can add more seeds from there.
  for (std::size_t i = 0; i < head; ++i)
    if (!seeded(ranked[i].order)) seeds.push_back(ranked[i]);

  std::vector<RepeatVector> refined;
  std::set<std::pair<std::int32_t, std::int32_t>> visited;
  for (const auto& seed : seeds) {
    if (auto status = poll(mask); !status) return std::unexpected(status.error());
    // All the pixels within one grid step of the seed are tried, which closes the holes of the
    // coarse grid: a step of 10 means 21 by 21 = 441 offsets per seed.
    for (std::int32_t y = seed.dy - s; y <= seed.dy + s; ++y)
      for (std::int32_t x = seed.dx - s; x <= seed.dx + s; ++x) {
        // A seed near the row y = 0 has neighbours below it; these are the opposites of offsets in
        // the upper half and are left out.
        if (y < 0 || skipped(x, y)) continue;
        // Windows of nearby seeds overlap. The offset is noted before the collision test, so a
        // colliding one is not tested again either.
        if (!visited.insert({x, y}).second) continue;
        if (pattern_collides_at(mask, x, y)) continue;
        refined.push_back(make_vector(r, x, y, refined.size()));
      }
  }

  // The sort is stable, so vectors equal in density and length keep the order in which the
  // refinement met them.
  detail::stable_merge_sort(refined, before_b1);
  std::vector<RepeatVector> selected;
  std::vector<bool> taken(refined.size(), false);
  std::vector<std::pair<std::int64_t, int>> per_sector;
  // The first pass takes at most three vectors per sector. With 18 sectors that is 54, below both
  // caps, so one crowded direction cannot fill the list and the second pass has room left.
  for (std::size_t i = 0; i < refined.size() && selected.size() < cap; ++i) {
    const std::int64_t sector = sector_of(refined[i]);
    auto it = std::find_if(per_sector.begin(), per_sector.end(), [&](const auto& e) { return e.first == sector; });
    if (it == per_sector.end()) it = per_sector.insert(per_sector.end(), {sector, 0});
    if (it->second >= 3) continue;
    ++it->second;
    taken[i] = true;
    selected.push_back(refined[i]);
  }
  // The remaining places go to the densest vectors not yet taken, whatever their sector. The
  // returned list is therefore not sorted by density as a whole.
  for (std::size_t i = 0; i < refined.size() && selected.size() < cap; ++i)
    if (!taken[i]) selected.push_back(refined[i]);
  if (auto status = poll(mask); !status) return std::unexpected(status.error());
  return selected;
}

// Gives the share of a block's bounding box that a by b items fill, or nothing when the lattice
// collides. For an item area of 4000 in a 100 by 50 mask with vectors (100, 0) and (0, 50), a 4 by
// 2 block fills 8 * 4000 / (400 * 100) = 0.8.
std::optional<double> basis_block_density(const BasisRequest& r, PatternMask& mask, Vector v1, Vector v2,
                                          std::int32_t a, std::int32_t b) {
  // Two items of the block lie at most a - 1 steps of v1 and b - 1 steps of v2 apart, which sets
  // the reach of the test.
  if (!lattice_is_clear(mask, v1, v2, a - 1, b - 1)) return std::nullopt;
  std::int64_t min_x = std::numeric_limits<std::int64_t>::max(), min_y = min_x;
  std::int64_t max_x = std::numeric_limits<std::int64_t>::min(), max_y = max_x;
  for (std::int64_t i = 0; i < a; ++i)
    for (std::int64_t j = 0; j < b; ++j) {
      const std::int64_t x = i * v1.dx + j * v2.dx, y = i * v1.dy + j * v2.dy;
      min_x = std::min(min_x, x), min_y = std::min(min_y, y);
      max_x = std::max(max_x, x + static_cast<std::int64_t>(r.w)), max_y = std::max(max_y, y + static_cast<std::int64_t>(r.h));
    }
  std::int32_t area = wrap32((max_x - min_x) * (max_y - min_y));
  if (area < 2) area = 1;
  return static_cast<double>(a) * b * r.item_area / area;
}

std::int64_t basis_sample_step(double res_mm) {
  // The spacing is about 4 mm in pixels and at least 2: a resolution of 0.5 mm gives 8 pixels,
  // while 4 mm would give 1 and is raised to 2. Resolutions below 0.05 mm count as 0.05.
  return std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(4 / std::max(res_mm, 0.05) + 0.5)), 2);
}

// Measures how much of a square window the lattice covers, with the lattice in four positions. The
// vectors must not be parallel, since their determinant is a divisor; search_pattern_basis ensures
// this by its area test. The counter belongs to the caller and keeps growing from one probe to the
// next.
std::expected<BasisProbe, std::string> probe_pattern_basis(const BasisRequest& r, Vector v1, Vector v2,
                                                           const StopFlag& stop, std::uint64_t& counter) {
  const std::int64_t step = basis_sample_step(r.res_mm);
  const double side = std::max(std::floor(r.window_px + 0.5), 24.0);
  const double len1 = std::hypot(v1.dx, v1.dy), len2 = std::hypot(v2.dx, v2.dy);
  const double reach = std::ceil(static_cast<double>(std::max(r.w, r.h)) / std::max(std::min(len1, len2), 2.0));
  // Short vectors need more neighbouring cells, because a large cluster then reaches over several
  // of them. A longest side of 100 gives range 2 with a shortest vector of 100, and with one of 40
  // it would be 4 and is capped at 3.
  const std::int64_t range = reach + 1 < 2 ? 1 : static_cast<std::int64_t>(std::min(reach + 1, 3.0));
  const double det = static_cast<double>(v1.dx) * v2.dy - static_cast<double>(v1.dy) * v2.dx;
  // Shifts in fractions of v1 and v2: none, half of one, half of the other, and half of both. A
  // window that happens to fit one position well cannot decide the result alone.
  constexpr std::array<std::array<double, 2>, 4> kPhases{{{0, 0}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}}};

  BasisProbe probe;
  for (std::size_t phase = 0; phase < 4; ++phase) {
    const double fu = kPhases[phase][0], fv = kPhases[phase][1];
    const double shift_x = fu * v1.dx + fv * v2.dx, shift_y = fu * v1.dy + fv * v2.dy;
    std::uint64_t sampled = 0, covered = 0;
    // Samples sit in the middle of their squares. A step of 8 and a window of 100 give 4, 12 and
    // so on up to 92, which is 12 per row and 144 per phase.
    for (double y = step / 2.0; y < side; y += static_cast<double>(step)) {
      if (stop_requested(stop)) return fail(kPatternStopped);
      for (double x = step / 2.0; x < side; x += static_cast<double>(step)) {
        ++sampled;
        const double px = x - shift_x, py = y - shift_y;
        // Solves for the sample in terms of v1 and v2 and floors both parts to get its cell. With
        // v1 = (40, 0) and v2 = (0, 50), the point (90, 60) gives 2.25 and 1.2, hence cell (2, 1).
        const double a = std::floor((px * v2.dy - py * v2.dx) / det), b = std::floor((py * v1.dx - px * v1.dy) / det);
        const SampleWalk walk = exact_in_integers(px, py, a, b, v1, v2)
                                    ? walk_sample_integers(r, v1, v2, px, py, a, b, range)
                                    : walk_sample(r, v1, v2, px, py, a, b, range);
        // Every lattice point tried counts one step, as it is tried: the limit is passed within
        // this sample exactly when the steps it takes carry the count beyond it.
        if (walk.steps > kProbeWorkLimit - std::min(counter, kProbeWorkLimit)) return fail(kBasisProbeWorkExceeded);
        counter += walk.steps;
        if (walk.hit) ++covered;
      }
    }
    probe.phases[phase] = sampled == 0 ? 0.0 : static_cast<double>(covered) / static_cast<double>(sampled);
  }
  double sum = 0, minimum = std::numeric_limits<double>::infinity();
  for (double c : probe.phases) {
    sum += c;
    if (!std::isnan(c)) minimum = std::min(minimum, c);
  }
  probe.mean = sum * 0.25;
  probe.minimum = minimum;
  // Pulls the mean towards the worst phase. Coverages of 0.8, 0.8, 0.7 and 0.9 have mean 0.8 and
  // minimum 0.7, which blends to 0.774.
  probe.blended = 0.26 * minimum + 0.74 * probe.mean;
  std::size_t display = 0;
  // Picks the phase whose coverage is closest to the blended value, so the picture shown is
  // typical for the figure reported. In the example above it is the first phase with 0.8; on a tie
  // the earlier phase stays.
  for (std::size_t phase = 1; phase < 4; ++phase)
    if (std::abs(probe.phases[phase] - probe.blended) < std::abs(probe.phases[display] - probe.blended)) display = phase;
  probe.display_phase = kPhases[display];
  probe.display_coverage = probe.phases[display];
  return probe;
}

// The steps run in a fixed order, and each one relies on the limits set before it. Too few
// vectors, no usable cell and colliding cells end in a result with a reason; an invalid request, a
// stop or an exceeded limit ends in an error.
std::expected<BasisResult, std::string> search_pattern_basis(BasisRequest request, const StopFlag& stop) {
  const BasisRequest& r = request;
  if (!basis_request_is_valid(r)) return fail(kInvalidBasisRequest);
  auto built = build_pattern_mask(r.mask, static_cast<std::int32_t>(r.w), static_cast<std::int32_t>(r.h),
                                  static_cast<std::int32_t>(r.gap_px), stop);
  if (!built) return std::unexpected(built.error());
  PatternMask& mask = *built;

  auto scanned = scan_basis2_vectors(r, mask);
  if (!scanned) return std::unexpected(scanned.error());
  const std::vector<RepeatVector>& vectors = *scanned;
  const std::uint64_t n = vectors.size();
  if (n < 2) return with_reason(n, kNotEnoughRepeatVectors);

  std::vector<PairCandidate> pairs;
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
    for (std::size_t j = i + 1; j < vectors.size(); ++j) {
      const RepeatVector &a = vectors[i], &b = vectors[j];
      // The absolute determinant of two vectors is the area of the cell they span, and one item
      // has to fit into that area.
      const double det = std::abs(static_cast<double>(a.dx) * b.dy - static_cast<double>(a.dy) * b.dx);
      // A cell clearly smaller than the item must overlap; 1.5 percent of slack is left. As the
      // item area is positive, this also removes parallel vectors, whose determinant is 0.
      if (det < 0.985 * r.item_area) continue;
      // The quotient is the sine of the angle between the vectors, so pairs closer than about 3.4
      // degrees to parallel are dropped as slivers.
      if (det / (std::max(a.length, 1.0) * std::max(b.length, 1.0)) < 0.06) continue;
      const double density = r.item_area / std::max(det, 1.0);
      if (density > 1.03) continue;
      pairs.push_back({{a.dx, a.dy}, {b.dx, b.dy}, density, det, 0});
    }
  }
  // Equal densities keep the order of the vector list, which makes the walk below repeatable.
  detail::stable_merge_sort(pairs, [](const PairCandidate& a, const PairCandidate& b) {
    return detail::total_greater(a.density, b.density);
  });
  if (pairs.empty()) return with_reason(n, kNoDeterminantCandidates);

  // Only the densest cells are tested for collisions, 760 of them or 1600 in a deep search, and
  // the walk ends early once 48 are clear.
  const std::size_t walk = std::min<std::size_t>(pairs.size(), r.deep ? 1600 : 760);
  std::vector<PairCandidate> clean;
  for (std::size_t k = 0; k < walk && clean.size() < kMaxClean; ++k) {
    if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
    PairCandidate& c = pairs[k];
    if (!lattice_is_clear(mask, c.v1, c.v2, 6, 6)) continue;
    // Both block shapes hold eight cells, that is sixteen copies, once stretched along v1 and once
    // along v2. Averaging them keeps a lattice from gaining by its orientation alone.
    const auto wide = basis_block_density(r, mask, c.v1, c.v2, 4, 2);
    if (!wide) continue;
    const auto tall = basis_block_density(r, mask, c.v1, c.v2, 2, 4);
    if (!tall) continue;
    c.micro16 = (*wide + *tall) / 2;
    clean.push_back(c);
  }
  if (auto status = check_pair_search_budget(mask); !status) return std::unexpected(status.error());
  if (clean.empty()) return with_reason(n, kCandidatesCollide);

  BasisResult result;
  result.repeat_vectors = n;
  // Declared outside the loop so that the work limit covers all the candidates together.
  std::uint64_t counter = 0;
  for (const PairCandidate& c : clean) {
    auto probe = probe_pattern_basis(r, c.v1, c.v2, stop, counter);
    if (!probe) return std::unexpected(probe.error());
    BasisCandidate candidate{c.v1, c.v2, r.basis, r.angle, c.density, r.contact, r.inter, c.cell_area, c.micro16,
                             *probe, 0};
    // The weights add up to 1, with the cell density counting most. A density of 0.85, a blended
    // coverage of 0.8 and a micro16 of 0.75 give 0.493 + 0.256 + 0.075 = 0.824.
    candidate.score = 0.58 * c.density + 0.32 * probe->blended + 0.1 * c.micro16;
    // The previews are the first four clear cells in order of density, not the four best scores.
    // The copy must be taken before the next line moves the candidate away.
    if (r.debug && result.previews.size() < 4) result.previews.push_back(candidate);
    // Only a strictly higher score replaces the winner, so on a tie the earlier cell stays, which
    // is at least as dense.
    if (!result.candidate || candidate.score > result.candidate->score) result.candidate = std::move(candidate);
  }
  return result;
}

// This type sorts its keys, which suits lookups by name as in the debug records;
// basis_candidate_ordered keeps the insertion order for written replies.
nlohmann::json basis_candidate_value(const BasisCandidate& candidate) {
  return candidate_json<nlohmann::json>(candidate);
}

nlohmann::ordered_json basis_candidate_ordered(const BasisCandidate& candidate) {
  return candidate_json<nlohmann::ordered_json>(candidate);
}

// All four keys are written in both cases: without a lattice the candidate is null and the reason
// tells why, so a reader need not test for absent keys.
std::string write_basis_result(const BasisResult& result) {
  models::JsonWriter writer;
  writer.begin_object();
  writer.key("candidate");
  if (result.candidate)
    writer.json(basis_candidate_ordered(*result.candidate));
  else
    writer.null();
  writer.key("previews");
  writer.begin_array();
  for (const auto& preview : result.previews) writer.json(basis_candidate_ordered(preview));
  writer.end_array();
  writer.key("repeatVectors");
  writer.unsigned_integer(result.repeat_vectors);
  writer.key("reason");
  writer.string(result.reason);
  writer.end_object();
  return writer.take();
}

}  // namespace brennholt::pattern
