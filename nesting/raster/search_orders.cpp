/*
 * Turns the keys of items, placements, plans, pairs and axis records into search orders. Some
 * functions build a fresh list of positions and return it, while others sort the caller's own
 * vector in place. Most comparators look at a main key first and at a second one when the first is
 * equal. The position orders only move indices, which must be valid for the keys beside them,
 * since nothing here checks the range.
 */
#include "nesting/raster/search_orders.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brennholt::raster {
namespace {

// The start order 0, 1, ..., n - 1, so that a stable sort over it leaves ties in input order;
// empty for n = 0.
std::vector<std::size_t> positions_up_to(std::size_t n) {
  std::vector<std::size_t> positions(n);
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  return positions;
}

}  // namespace

void classic_item_order(const std::vector<ItemKeys>& keys, std::vector<std::size_t>& positions, std::uint64_t pass,
                        std::uint64_t worker_index, std::uint32_t& state) {
  // Handled apart because the sum 0 would otherwise select entry 0, a randomised order, for the
  // very first layout.
  if (pass == 0 && worker_index == 0) return order_item_positions(keys, positions, ItemOrder::area, state);
  static constexpr ItemOrder kBySelector[] = {ItemOrder::randomized_wide,  ItemOrder::width,
                                              ItemOrder::height,           ItemOrder::box,
                                              ItemOrder::randomized_light, ItemOrder::randomized_wide};
  // Workers step through the same table one entry apart: pass 0 of worker 1 and pass 1 of worker 0
  // both take the width order, and pass 3 of worker 2 takes entry 5.
  order_item_positions(keys, positions, kBySelector[(pass + worker_index) % 6], state);
}

void right_edge_order(std::vector<Placement>& placements) {
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.x + a.w > b.x + b.w; });
}

void centre_distance_order(std::vector<Placement>& placements, double centre) {
  // Half the height is added to `y` to get the centre: y = 10 and h = 4 give 12, which lies 3 away
  // from a centre of 15.
  auto distance = [centre](const Placement& p) { return std::fabs(p.y + p.h * 0.5 - centre); };
  std::stable_sort(placements.begin(), placements.end(),
                   [&](const Placement& a, const Placement& b) { return distance(a) < distance(b); });
}

// `frontier` counts only when the widths are exactly equal, so a plan even slightly narrower wins
// whatever its frontier.
bool plan_better(const models::fullnest_classic::Plan& a, const models::fullnest_classic::Plan& b) {
  if (a.used_w != b.used_w) return a.used_w < b.used_w;
  return a.frontier < b.frontier;  // false when either is NaN
}

void plan_pool_order(std::vector<models::fullnest_classic::Plan>& pool) {
  std::stable_sort(pool.begin(), pool.end(), plan_better);
}

std::vector<std::size_t> host_hole_order(const models::prefill_pairs::Request& request) {
  std::vector<std::size_t> positions = positions_up_to(request.candidates.size());
  // Two lookups: a position names a candidate, and the candidate names its host, whose index must
  // lie within `hosts`.
  auto holes = [&](std::size_t candidate) { return request.hosts[request.candidates[candidate].host].hole_pixels; };
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    const std::size_t ha = holes(a), hb = holes(b);
    if (ha != hb) return ha > hb;
    // Keeps candidates of one host together when several hosts have equal hole counts. Hosts 1, 0,
    // 1 with equal holes give the positions 1, 0, 2.
    return request.candidates[a].host < request.candidates[b].host;
  });
  return positions;
}

std::vector<std::size_t> pair_score_order(std::span<const PairScoreKey> pairs) {
  std::vector<std::size_t> positions = positions_up_to(pairs.size());
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    // Scores 5, 7, 5 with areas 2, 1, 3 give the positions 1, 2, 0.
    if (pairs[a].score != pairs[b].score) return pairs[a].score > pairs[b].score;
    return pairs[a].area > pairs[b].area;
  });
  return positions;
}

// Reorders just the positions handed in, which may be a subset of the hosts. Fewer hole pixels
// come first here, the reverse of host_hole_order.
void host_plan_order(std::span<const models::prefill_plan::Host> hosts, std::vector<std::size_t>& positions) {
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    if (hosts[a].hole_pixels != hosts[b].hole_pixels) return hosts[a].hole_pixels < hosts[b].hole_pixels;
    return hosts[a].area < hosts[b].area;
  });
}

void candidate_plan_order(std::span<const models::prefill_plan::Candidate> candidates,
                          std::vector<std::size_t>& positions) {
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    if (candidates[a].area != candidates[b].area) return candidates[a].area > candidates[b].area;
    return candidates[a].w > candidates[b].w;
  });
}

void near_miss_order(std::span<const NearMissKey> keys, std::vector<std::size_t>& positions) {
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    // Overflow decides between equal scores alone: a higher score goes first however large its
    // overflow.
    if (keys[a].score != keys[b].score) return keys[a].score > keys[b].score;
    return keys[a].overflow < keys[b].overflow;
  });
}

double axis_distance(double angle, double reference) {
  auto normal = [](double v) {
    // fmod keeps the sign of its argument, so a negative remainder is lifted by a full turn: -350
    // becomes 10.
    const double r = std::fmod(v, 360.0);
    return r < 0 ? r + 360.0 : r;
  };
  // The remainder by 180 makes opposite directions the same axis, and the minimum then takes the
  // shorter way round: 175 against 5 gives 170, hence 10.
  const double e = std::fmod(std::fabs(normal(angle) - normal(reference)), 180.0);
  return std::min(e, 180.0 - e);
}

std::vector<std::size_t> axis_record_order(std::span<const models::common_axis::Record> records) {
  std::vector<std::size_t> positions = positions_up_to(records.size());
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    const auto& ra = records[a];
    const auto& rb = records[b];
    if (ra.width != rb.width) return ra.width < rb.width;
    // A record without density never goes before another of its width, so two such records tie.
    // The test of `rb` must come before the comparison, which reads both values.
    if (!ra.density) return false;
    return !rb.density || *ra.density > *rb.density;
  });
  return positions;
}

void axis_angle_order(std::vector<double>& angles, double reference) {
  std::stable_sort(angles.begin(), angles.end(), [reference](double a, double b) {
    return axis_distance(a, reference) < axis_distance(b, reference);
  });
}

}  // namespace brennholt::raster
