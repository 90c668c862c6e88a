#pragma once
// The orders of the searches that take their items one at a time: the classic RARO DODI
// (item orders per pass, the placements a repair removes, its pool of layouts), the fine
// PRE-FILL pair search (which candidate it tries first, which pairs it keeps) and the
// common-axis decision (which probe wins, which angles it probes next). Every order is a
// stable sort, so items whose keys tie keep the order in which they were handed over.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/classic_plan_records.hpp"
#include "records/prefill_records.hpp"
#include "records/raster_service_records.hpp"
#include "nesting/raster/item_orders.hpp"

namespace brennholt::raster {

using models::fullnest_fresh::Placement;

// Classic RARO DODI

// The order of the positions for a layout: the area-width order when `pass` and
// `worker_index` are both 0; otherwise by s = (pass + worker_index) mod 6: 1 width, 2
// height, 3 box, 4 randomised with spread 0.42, 0 and 5 randomised with spread 0.72, drawn
// from the run's shared state.
void classic_item_order(const std::vector<ItemKeys>& keys, std::vector<std::size_t>& positions, std::uint64_t pass,
                        std::uint64_t worker_index, std::uint32_t& state);

// By right edge (x + w) descending.
void right_edge_order(std::vector<Placement>& placements);

// By the distance of the vertical centre from `centre`, ascending.
void centre_distance_order(std::vector<Placement>& placements, double centre);

// The pool of complete layouts: `usedW` ascending, then `frontier` ascending (a pair that
// does not compare counts as equal). The first is the best.
void plan_pool_order(std::vector<models::fullnest_classic::Plan>& pool);
bool plan_better(const models::fullnest_classic::Plan& a, const models::fullnest_classic::Plan& b);

// Fine PRE-FILL pairs

// Candidate positions by their host's hole pixels descending, then host index ascending.
std::vector<std::size_t> host_hole_order(const models::prefill_pairs::Request& request);

struct PairScoreKey {
  double score = 0;
  double area = 0;  // the pair's candidate's area
};
// The pairs in the order found: `score` descending, then candidate area descending.
std::vector<std::size_t> pair_score_order(std::span<const PairScoreKey> pairs);

// PRE-FILL plan and near-miss shortlist

// Host positions by `holePixels` ascending, then `area` ascending.
void host_plan_order(std::span<const models::prefill_plan::Host> hosts, std::vector<std::size_t>& positions);
// Candidate positions by `area` descending, then `w` descending.
void candidate_plan_order(std::span<const models::prefill_plan::Candidate> candidates,
                          std::vector<std::size_t>& positions);

struct NearMissKey {
  double score = 0;
  double overflow = 0;
};
// Near misses by `score` descending, then `overflow` ascending.
void near_miss_order(std::span<const NearMissKey> keys, std::vector<std::size_t>& positions);

// Common axis

// The axis distance of two angles in degrees: 0 for a half turn apart, at most 90.
double axis_distance(double angle, double reference);

// Record positions by `width` ascending, then `density` descending (absent below all).
std::vector<std::size_t> axis_record_order(std::span<const models::common_axis::Record> records);

// Angles by axis distance to `reference` ascending.
void axis_angle_order(std::vector<double>& angles, double reference);

}  // namespace brennholt::raster
