/*
 * Converts a flat part list, whose nesting is stored as parent indices, into slot lookups and into
 * the input records of later steps, and turns or restores whole clusters in place. The membership
 * tables come first: the member walk and the ancestor test read them, and the resulting slot lists
 * select the parts for bounds, placements, snapshots and rotation. Slots are plain positions in
 * the vector, so the list must not be reordered while slot lists or tables built from it are in
 * use. A cluster turn writes its members one after another, so a caller that needs all or nothing
 * has to take a snapshot first.
 */
#include "nesting/raster/detail/prefill_steps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster::detail {
namespace {

using models::Run;
using models::RunRows;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Sizes and pads are unsigned while positions are signed. Without this conversion a difference
// such as 2 - 5 would be computed unsigned and wrap to a huge value instead of -3.
std::int64_t signed_of(std::uint64_t value) { return static_cast<std::int64_t>(value); }

}  // namespace

// The index map is completed before parents are looked up, so a part may precede its parent in the
// list. With indices 7, 9, 4 and the last part naming parent 9, parent[2] becomes 1 and
// children[1] becomes {2}. An unknown parent makes `at` throw.
Membership membership_of(const Parts& parts) {
  std::unordered_map<std::uint64_t, std::size_t> slot_of;
  for (std::size_t slot = 0; slot < parts.size(); ++slot) slot_of.emplace(parts[slot].index, slot);
  Membership membership{std::vector<std::optional<std::size_t>>(parts.size()),
                        std::vector<std::vector<std::size_t>>(parts.size())};
  for (std::size_t slot = 0; slot < parts.size(); ++slot) {
    if (!parts[slot].parent) continue;
    const std::size_t parent = slot_of.at(*parts[slot].parent);
    membership.parent[slot] = parent;
    // The loop runs over ascending slots, which is what keeps each child list sorted; the member
    // walk relies on that order.
    membership.children[parent].push_back(slot);
  }
  return membership;
}

std::vector<std::size_t> cluster_member_positions(const Membership& membership, std::size_t root) {
  std::vector<std::size_t> members;
  std::vector<std::size_t> pending{root};  // a stack: children pushed in descending slot order
  while (!pending.empty()) {
    const std::size_t slot = pending.back();
    pending.pop_back();
    members.push_back(slot);
    const auto& children = membership.children[slot];
    // Reverse insertion leaves the lowest child on top of the stack. If root 0 has children 1 and
    // 4, and 1 has child 2, the stack goes {4, 1}, then {4, 2}, and the result is 0, 1, 2, 4. A
    // cycle in the membership would keep this loop running forever.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return members;
}

bool descends_from(const Membership& membership, std::size_t part, std::size_t host) {
  for (auto current = membership.parent[part]; current; current = membership.parent[*current])
    if (*current == host) return true;
  return false;
}

ClusterBounds cluster_bounds(const Parts& parts, std::span<const std::size_t> members) {
  // The extremes start inverted so that the first member replaces all four. With no members they
  // stay inverted and width() or height() would overflow, so `members` must not be empty when
  // those are used. The box covers w × h of each part, without its pad.
  ClusterBounds bounds{std::numeric_limits<std::int64_t>::max(),
                       std::numeric_limits<std::int64_t>::max(),
                       std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::min(),
                       0,
                       0};
  for (const std::size_t slot : members) {
    const Part& part = parts[slot];
    bounds.min_x = std::min(bounds.min_x, part.x);
    bounds.min_y = std::min(bounds.min_y, part.y);
    bounds.max_x = std::max(bounds.max_x, part.x + signed_of(part.w));
    bounds.max_y = std::max(bounds.max_y, part.y + signed_of(part.h));
    bounds.area += part.area;
    bounds.pixels += part.count;
  }
  return bounds;
}

std::expected<std::vector<OccupancyPlacement>, std::string> gather_occupancy_placements(
    const Parts& parts, std::span<const std::size_t> members, const Part& host) {
  // The origin is the corner of the host's padded box. A host at x 100 with pad 3 gives 97, so a
  // member at x 120 with pad 2 lands at 118 - 97 = 21.
  const std::int64_t hx0 = host.x - signed_of(host.pad), hy0 = host.y - signed_of(host.pad);
  std::vector<OccupancyPlacement> placements;
  placements.reserve(members.size());
  for (const std::size_t slot : members) {
    const Part& part = parts[slot];
    const std::int64_t x = part.x - signed_of(part.pad) - hx0, y = part.y - signed_of(part.pad) - hy0;
    // The differences are taken in 64 bits and checked before the narrowing casts below, which
    // would otherwise change an out-of-range position silently.
    if (x < kInt32Min || x > kInt32Max) return std::unexpected(std::string(kPrefillOccupancyXOverflow));
    if (y < kInt32Min || y > kInt32Max) return std::unexpected(std::string(kPrefillOccupancyYOverflow));
    // The address of the part's own dilated runs is passed on, so `parts` must stay alive and must
    // not be resized while the placements are in use.
    placements.push_back(
        {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), part.dw, part.dh, &part.dilated_runs});
  }
  return placements;
}

std::vector<std::size_t> list_root_parts(const Parts& parts) {
  std::vector<std::size_t> roots;
  for (std::size_t slot = 0; slot < parts.size(); ++slot)
    if (!parts[slot].parent) roots.push_back(slot);
  return roots;
}

std::vector<models::prefill_plan::Host> plan_host_records(const Parts& parts, std::span<const std::size_t> slots) {
  std::vector<models::prefill_plan::Host> records;
  records.reserve(slots.size());
  // Records follow the order of `slots`, so a position in the result leads back to its part
  // through the same position in `slots`.
  for (const std::size_t slot : slots) records.push_back({parts[slot].hole_pixels, parts[slot].area});
  return records;
}

std::vector<std::size_t> list_candidate_roots(const Parts& parts, std::size_t host) {
  std::vector<std::size_t> roots;
  for (std::size_t slot = 0; slot < parts.size(); ++slot)
    if (!parts[slot].parent && slot != host) roots.push_back(slot);
  return roots;
}

std::vector<models::cluster_variants::Part> cluster_variant_parts(const Parts& parts,
                                                                  std::span<const std::size_t> members) {
  std::vector<models::cluster_variants::Part> out;
  out.reserve(members.size());
  for (const std::size_t slot : members) {
    const Part& part = parts[slot];
    out.push_back({static_cast<double>(part.x), static_cast<double>(part.y), part.w, part.h, part.area, part.runs});
  }
  return out;
}

std::int64_t whole_pixels(double value) {
  if (std::isnan(value)) return 0;
  // This constant is 2^63, one above the largest int64 and itself exactly representable as a
  // double, so `>=` is needed: casting it would be undefined behaviour. NaN has to be handled
  // before, because it fails both range comparisons and would reach the cast.
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::vector<models::prefill_scan::Variant> scan_variants_from_windows(
    std::span<const models::cluster_variants::Variant> variants,
    std::span<const models::prefill_windows::WindowsResult> windows) {
  std::vector<models::prefill_scan::Variant> out;
  // Variants and windows are paired by position; entries beyond the shorter list are dropped.
  const std::size_t count = std::min(variants.size(), windows.size());
  out.reserve(count);
  for (std::size_t v = 0; v < count; ++v) {
    models::prefill_scan::Variant variant;
    for (const auto& part : variants[v].parts)
      variant.parts.push_back({whole_pixels(part.x), whole_pixels(part.y), part.w, part.h, part.runs});
    for (const auto& window : windows[v].windows)
      variant.windows.push_back({whole_pixels(window.min_x), whole_pixels(window.min_y), whole_pixels(window.max_x),
                                 whole_pixels(window.max_y)});
    out.push_back(std::move(variant));
  }
  return out;
}

std::vector<models::prefill_scan::Part> scan_parts_of_cluster(const Parts& parts,
                                                              std::span<const std::size_t> members) {
  std::vector<models::prefill_scan::Part> out;
  out.reserve(members.size());
  for (const std::size_t slot : members) {
    const Part& part = parts[slot];
    out.push_back({part.x, part.y, part.w, part.h, part.runs});
  }
  return out;
}

std::vector<std::pair<std::size_t, Part>> snapshot_cluster_parts(const Parts& parts,
                                                                 std::span<const std::size_t> members) {
  std::vector<std::pair<std::size_t, Part>> snapshot;
  snapshot.reserve(members.size());
  for (const std::size_t slot : members) snapshot.emplace_back(slot, parts[slot]);
  return snapshot;
}

void restore_cluster_parts(Parts& parts, std::vector<std::pair<std::size_t, Part>> snapshot) {
  // Each copy goes back to the slot it was taken from, so slots must still mean the same parts as
  // when the snapshot was made. Parts outside the snapshot keep their current state.
  for (auto& [slot, part] : snapshot) parts[slot] = std::move(part);
}

// Paints every set pixel at its turned position in a byte grid, then reads the runs back from the
// grid. `rows` needs at least h rows, with runs inside 0 to w - 1, since grid writes are not
// range-checked. For k = 1, w = 3 and h = 2, pixel (2, 0) goes to column 1, row 2 of a 2 × 3 grid,
// which is cell 5.
std::expected<RunRows, std::string> rotate_runs_quarter(const RunRows& rows, std::uint64_t w, std::uint64_t h, int k,
                                                        const CancelFlag& stop) {
  const bool odd = k % 2 != 0;
  const std::uint64_t out_w = odd ? h : w, out_h = odd ? w : h;
  std::vector<std::uint8_t> grid(out_w * out_h, 0);
  for (std::uint64_t y = 0; y < h; ++y) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    for (const Run& run : rows.row(y))
      for (std::int64_t x = run.start; x <= run.end; ++x) {
        const std::uint64_t ux = static_cast<std::uint64_t>(x);
        std::uint64_t nx = ux, ny = y;
        if (k == 1) nx = h - 1 - y, ny = ux;
        if (k == 2) nx = w - 1 - ux, ny = h - 1 - y;
        if (k == 3) nx = y, ny = w - 1 - ux;
        grid[ny * out_w + nx] = 1;
      }
  }
  return bitmap_to_runs(grid, out_w, out_h, stop);
}

std::expected<void, std::string> rotate_cluster_quarter(Parts& parts, std::span<const std::size_t> members,
                                                        double angle, const CancelFlag& stop) {
  // Reduces the turn to 0..3, also for negative angles, where % yields a negative remainder: -90
  // gives -1, then 3, and 450 gives 5, then 1.
  const int k = static_cast<int>(((static_cast<std::int64_t>(std::round(angle / 90)) % 4) + 4) % 4);
  if (k == 0) return {};
  // The box is measured once, before the first member moves; measuring it again inside the loop
  // would mix turned and unturned members.
  const ClusterBounds box = cluster_bounds(parts, members);
  for (const std::size_t slot : members) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    Part& m = parts[slot];
    const std::int64_t w = signed_of(m.w), h = signed_of(m.h);
    std::int64_t x = m.x, y = m.y;
    // Positions use the old sizes. In a box from (0, 0) to (10, 4), a 2 × 3 part at (1, 0) turned
    // once gets x = 4 - 0 - 3 = 1 and y = 1, and then fills 3 × 2 pixels of the new 4 × 10 box.
    if (k == 1) x = box.min_x + box.max_y - m.y - h, y = box.min_y + m.x - box.min_x;
    if (k == 2) x = box.min_x + box.max_x - m.x - w, y = box.min_y + box.max_y - m.y - h;
    if (k == 3) x = box.min_x + m.y - box.min_y, y = box.min_y + box.max_x - m.x - w;
    // All three rasters are built before the part is changed, so a stop leaves this part whole,
    // although members handled earlier are already turned.
    auto runs = rotate_runs_quarter(m.runs, m.w, m.h, k, stop);
    if (!runs) return std::unexpected(runs.error());
    auto dilated = rotate_runs_quarter(m.dilated_runs, m.dw, m.dh, k, stop);
    if (!dilated) return std::unexpected(dilated.error());
    auto holes = rotate_runs_quarter(m.hole_runs, m.dw, m.dh, k, stop);
    if (!holes) return std::unexpected(holes.error());
    m.x = x;
    m.y = y;
    m.runs = std::move(*runs);
    m.dilated_runs = std::move(*dilated);
    m.hole_runs = std::move(*holes);
    // The sizes are swapped last because the raster turns above need the unturned ones. A half
    // turn keeps them.
    if (k % 2 != 0) {
      std::swap(m.w, m.h);
      std::swap(m.dw, m.dh);
    }
  }
  return {};
}

}  // namespace brennholt::raster::detail
