/*
 * Turns the allowed runs of a container into the allowed and blocked runs left after an edge
 * margin. prepare_container_raster checks the limits and the runs, builds the blocked rows, and
 * derives the allowed rows as their complement, so the two cover each row without overlap. The
 * margin is made by growing the forbidden cells rather than by shrinking the allowed ones. Work
 * and output size are both checked against limits before the memory for them is filled.
 */
#include "nesting/raster/container_prepare.hpp"

#include <algorithm>

#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// Runs must be sorted, disjoint and inside the row. Touching runs such as {0, 2} and {3, 5} pass,
// and the run limit counts over all rows together.
bool runs_valid(const RunRows& rows, std::int32_t w) {
  std::size_t count = 0;
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    std::int64_t previous_end = -1;
    for (const Run& run : rows.row(y)) {
      if (++count > kMaxContainerRuns) return false;
      if (run.start < 0 || run.start > run.end || run.end >= w || run.start <= previous_end) return false;
      previous_end = run.end;
    }
  }
  return true;
}

// The forbidden cells grown by the disk and clipped to the raster, joined with a band of r
// cells along the four edges. Requires 0 < r and 2r < min(w, h).
std::expected<std::vector<std::vector<Run>>, std::string> grow_forbidden(const RunRows& allowed, std::int32_t w,
                                                                         std::int32_t h, std::int32_t r) {
  std::vector<std::vector<Run>> forbidden(static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y)
    forbidden[static_cast<std::size_t>(y)] = container_row_runs(allowed.row(static_cast<std::size_t>(y)), w);

  // One step per forbidden run and row offset it reaches inside the raster.
  std::uint64_t work = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    // Counts the rows within r of y that exist. With h = 10, r = 2 and y = 0 these are rows 0 to
    // 2, so each run in row 0 costs 3.
    const auto offsets = static_cast<std::uint64_t>(std::min(r, h - 1 - y) - std::max(-r, -y) + 1);
    work += forbidden[static_cast<std::size_t>(y)].size() * offsets;
    if (work > kMaxContainerWork) return fail(kContainerWorkLimit);
  }

  const std::vector<std::int32_t> half = disk_half_widths(r);
  std::vector<std::vector<Run>> blocked(static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y) {
    std::vector<Run>& row = blocked[static_cast<std::size_t>(y)];
    // The top and bottom bands are blocked outright, so the disk is applied only to rows whose
    // neighbours up to r away all lie inside the raster.
    if (y < r || y >= h - r) {
      row.push_back({0, w - 1});
      continue;
    }
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      const std::int32_t source = y - dy;
      if (source < 0 || source >= h) continue;
      // The disk's half width at this row offset: with k = 2, a forbidden run {5, 5} blocks
      // columns 3 to 7.
      const std::int32_t k = half[static_cast<std::size_t>(dy + r)];
      for (const Run& run : forbidden[static_cast<std::size_t>(source)])
        row.push_back({std::max(run.start - k, 0), std::min(run.end + k, w - 1)});
    }
    row.push_back({0, r - 1});
    row.push_back({w - r, w - 1});
    // Runs from different source rows arrive unsorted and overlapping; the complement and its size
    // are both computed from rows in order.
    normalize_runs(row);
  }
  return blocked;
}

// The number of runs container_row_runs gives for a row in normal form.
std::size_t complement_size(std::span<const Run> row, std::int32_t w) {
  if (row.empty()) return 1;
  // One gap more than there are runs, less one for each raster edge that a run touches. With w =
  // 10, the runs {0, 2} and {5, 6} leave 2 + 1 - 1 = 2 gaps, {3, 4} and {7, 9}.
  return row.size() + 1 - (row.front().start <= 0 ? 1 : 0) - (row.back().end >= w - 1 ? 1 : 0);
}

}  // namespace

std::vector<Run> container_row_runs(std::span<const Run> row, std::int32_t w) {
  std::vector<Run> gaps;
  std::int32_t next_free = 0;
  for (const Run& run : row) {
    // Only a real gap is stored: after {2, 3} next_free is 4, so a run starting at 4 adds nothing.
    if (run.start > next_free) gaps.push_back({next_free, run.start - 1});
    next_free = std::max(next_free, run.end + 1);
  }
  if (next_free <= w - 1) gaps.push_back({next_free, w - 1});
  return gaps;
}

std::expected<models::ContainerRaster, std::string> prepare_container_raster(
    const models::ContainerPrepareRequest& request) {
  const std::uint64_t w = request.w, h = request.h;
  if (w < 1 || w > kMaxContainerSide || h < 1 || h > kMaxContainerSide || w * h > kMaxContainerCells ||
      request.radius < 0 || request.radius > kMaxContainerRadius || request.allowed_runs.row_count() != h)
    return fail(kInvalidContainerLimits);
  const auto width = static_cast<std::int32_t>(w);
  const auto height = static_cast<std::int32_t>(h);
  const std::int32_t r = request.radius;
  if (!runs_valid(request.allowed_runs, width)) return fail(kInvalidContainerRuns);

  std::vector<std::vector<Run>> blocked;
  if (r == 0) {
    blocked.resize(h);
    for (std::size_t y = 0; y < h; ++y) blocked[y] = container_row_runs(request.allowed_runs.row(y), width);
  } else if (2 * static_cast<std::int64_t>(r) < std::min(width, height)) {
    auto grown = grow_forbidden(request.allowed_runs, width, height, r);
    if (!grown) return std::unexpected(grown.error());
    blocked = std::move(*grown);
  } else {
    // Here the margins from opposite edges meet: with a shorter side of 10 and r = 5, the bands 0
    // to 4 and 5 to 9 cover it, and no cell stays allowed.
    blocked.assign(h, std::vector<Run>{{0, width - 1}});
  }

  // The output sizes are known from the blocked rows: check the limit before building.
  std::size_t output_runs = 0;
  for (const std::vector<Run>& row : blocked) {
    output_runs += row.size() + complement_size(row, width);
    if (output_runs > kMaxContainerRuns) return fail(kContainerOutputRunLimit);
  }
  models::ContainerRaster raster;
  for (std::size_t y = 0; y < h; ++y) {
    const std::vector<Run> allowed = container_row_runs(blocked[y], width);
    for (const Run& run : allowed) raster.allowed_count += static_cast<std::uint64_t>(run.end - run.start + 1);
    raster.allowed_runs.add_row(allowed);
    raster.blocked_runs.add_row(blocked[y]);
  }
  return raster;
}

}  // namespace brennholt::raster
