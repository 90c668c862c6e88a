#pragma once
// The steps with which the PRE-FILL engine turns its part list into the inputs of host
// occupancy, the plan, the cluster variants, the windows and the scan, and back; and the
// cluster operations on the list: members, bounds, quarter turns, snapshots. Parts are
// addressed by their slot, their position in the request.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "records/cluster_variant_records.hpp"
#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/host_occupancy.hpp"
#include "nesting/raster/prefill_engine.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster::detail {

using models::prefill_engine::Part;
using Parts = std::vector<Part>;

// Who is nested in whom, by slot. The parents must be known and acyclic (checked).
struct Membership {
  std::vector<std::optional<std::size_t>> parent;
  std::vector<std::vector<std::size_t>> children;  // ascending slots
};
Membership membership_of(const Parts& parts);

// The slots of the root and of every part nested in it, root first, then depth first with
// the children of a part in ascending slot order.
std::vector<std::size_t> cluster_member_positions(const Membership& membership, std::size_t root);

// Whether the parent chain of `part` reaches `host` (a part does not descend from itself).
bool descends_from(const Membership& membership, std::size_t part, std::size_t host);

struct ClusterBounds {
  std::int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  double area = 0;
  std::uint64_t pixels = 0;
  std::int64_t width() const { return max_x - min_x; }
  std::int64_t height() const { return max_y - min_y; }
};
ClusterBounds cluster_bounds(const Parts& parts, std::span<const std::size_t> members);

// Occupancy placements of `members` in the frame of `host` (its dilated raster's box).
std::expected<std::vector<OccupancyPlacement>, std::string> gather_occupancy_placements(
    const Parts& parts, std::span<const std::size_t> members, const Part& host);

std::vector<std::size_t> list_root_parts(const Parts& parts);
std::vector<models::prefill_plan::Host> plan_host_records(const Parts& parts, std::span<const std::size_t> slots);
std::vector<std::size_t> list_candidate_roots(const Parts& parts, std::size_t host);
std::vector<models::cluster_variants::Part> cluster_variant_parts(const Parts& parts,
                                                                  std::span<const std::size_t> members);

// Scan variants: the parts of each cluster variant (positions truncated to whole pixels) with
// the windows of the same variant (coordinates truncated the same way).
std::vector<models::prefill_scan::Variant> scan_variants_from_windows(
    std::span<const models::cluster_variants::Variant> variants,
    std::span<const models::prefill_windows::WindowsResult> windows);
std::vector<models::prefill_scan::Part> scan_parts_of_cluster(const Parts& parts, std::span<const std::size_t> members);

// Copies of the members, to put back when a trial placement is refused.
std::vector<std::pair<std::size_t, Part>> snapshot_cluster_parts(const Parts& parts,
                                                                 std::span<const std::size_t> members);
void restore_cluster_parts(Parts& parts, std::vector<std::pair<std::size_t, Part>> snapshot);

// A double as a whole number of pixels: towards zero, saturated, NaN as 0.
std::int64_t whole_pixels(double value);

// The raster of w × h turned k quarter turns clockwise on screen (y pointing down).
std::expected<models::RunRows, std::string> rotate_runs_quarter(const models::RunRows& rows, std::uint64_t w,
                                                                std::uint64_t h, int k, const CancelFlag& stop);

// Turns the members by the angle (a multiple of 90) about the cluster's box, keeping the
// box's top-left corner.
std::expected<void, std::string> rotate_cluster_quarter(Parts& parts, std::span<const std::size_t> members,
                                                        double angle, const CancelFlag& stop);

}  // namespace brennholt::raster::detail
