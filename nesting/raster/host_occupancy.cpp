/*
 * Counts how many placed rasters cover each pixel of a w by h frame and returns each row as runs
 * of equal, non-zero count. The span overload checks the frame and the placements, adds the runs
 * into one grid of 16-bit counters, then scans that grid row by row. The Request overload only
 * wraps its placements as pointers into the request and passes them on. Parts that stick out of
 * the frame are clipped, not rejected, and the stop flag is polled once per row in every phase.
 */
#include "nesting/raster/host_occupancy.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brennholt::raster {
namespace {

using models::Run;
using models::host_occupancy::OccupancyRows;
using models::host_occupancy::OccupancyRun;

// Sixteen 16-bit counters: GCC lowers the vector add to the widest lanes the target has,
// so the baseline build uses two SSE2 adds and a wider build one.
typedef std::uint16_t Counters16 __attribute__((vector_size(32)));
// Must equal the lane count of Counters16 (32 bytes / 2 bytes) and the 32 bytes that all_zero
// reads.
constexpr std::size_t kLanes = 16;

std::string stopped() { return std::string(kServiceStopped); }
std::string text(std::string_view value) { return std::string(value); }

// Both ends are inclusive. With first = 3 and last = 20 one vector step covers 3 to 18, a second
// would need 35 <= 21, so the scalar loop finishes 19 and 20.
void add_one(std::uint16_t* counters, std::size_t first, std::size_t last) {
  const Counters16 ones = Counters16{} + 1;
  std::size_t x = first;
  for (; x + kLanes <= last + 1; x += kLanes) {
    Counters16 lanes;
    // Goes through memcpy because a run can start at any x, so the address need not have the
    // alignment of the vector type.
    std::memcpy(&lanes, counters + x, sizeof lanes);
    lanes += ones;
    std::memcpy(counters + x, &lanes, sizeof lanes);
  }
  for (; x <= last; ++x) ++counters[x];
}

bool all_zero(const std::uint16_t* counters) {
  std::uint64_t words[4];
  std::memcpy(words, counters, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) == 0;
}

std::expected<void, std::string> check_placements(std::span<const OccupancyPlacement> placements,
                                                  const CancelFlag& stop) {
  std::size_t cells = 0, runs = 0;
  for (const OccupancyPlacement& placement : placements) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    // The row count must match h because later loops call row(r) for every r below h.
    if (placement.w < 1 || placement.w > kMaxOccupancySide || placement.h < 1 || placement.h > kMaxOccupancySide ||
        placement.source->row_count() != placement.h)
      return std::unexpected(text(kInvalidOccupancyPart));
    // Both sides are already bounded by 32768, so neither the product nor the running sum can wrap
    // before the limit is tested.
    cells += placement.w * placement.h;
    if (cells > kMaxOccupancyCells) return std::unexpected(text(kOccupancyCellLimit));
    for (std::size_t r = 0; r < placement.h; ++r) {
      if (stop_requested(stop)) return std::unexpected(stopped());
      // Runs must ascend without overlap: after 0 to 3, a run from 4 passes and one from 3 fails.
      // A placement therefore adds at most 1 to a pixel, and with at most 10,000 placements a
      // 16-bit counter cannot overflow.
      std::int64_t previous_end = -1;
      for (const Run& run : placement.source->row(r)) {
        if (run.start <= previous_end || run.start < 0 || run.end < run.start ||
            static_cast<std::size_t>(run.end) >= placement.w)
          return std::unexpected(text(kInvalidOccupancyRuns));
        previous_end = run.end;
        if (++runs > kMaxOccupancyRuns) return std::unexpected(text(kOccupancyRunLimit));
      }
    }
  }
  return {};
}

}  // namespace

std::expected<OccupancyRows, std::string> measure_host_occupancy(std::size_t w, std::size_t h,
                                                                 std::span<const OccupancyPlacement> placements,
                                                                 const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped());
  // The product is evaluated only once both sides are within range.
  if (w < 1 || w > kMaxOccupancySide || h < 1 || h > kMaxOccupancySide || w * h > kMaxOccupancyCells ||
      placements.size() > kMaxOccupancyPlacements)
    return std::unexpected(text(kInvalidOccupancyDimensions));
  if (auto checked = check_placements(placements, stop); !checked) return std::unexpected(checked.error());

  std::vector<std::uint16_t> grid(w * h, 0);
  for (const OccupancyPlacement& placement : placements) {
    for (std::size_t r = 0; r < placement.h; ++r) {
      if (stop_requested(stop)) return std::unexpected(stopped());
      // Widened to 64 bits so that a y near the int32 limit cannot overflow when r is added.
      const std::int64_t row = std::int64_t{placement.y} + static_cast<std::int64_t>(r);
      if (row < 0 || row >= static_cast<std::int64_t>(h)) continue;
      std::uint16_t* counters = grid.data() + static_cast<std::size_t>(row) * w;
      for (const Run& run : placement.source->row(r)) {
        // Clips the shifted run to the row. With w = 10, x = -3 and a run 1 to 5, the shifted ends
        // -2 and 2 become 0 and 2; a run wholly outside ends up with x1 < x0 and is skipped.
        const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{run.start} + placement.x, 0);
        const std::int64_t x1 =
            std::min<std::int64_t>(std::int64_t{run.end} + placement.x, static_cast<std::int64_t>(w) - 1);
        if (x1 >= x0) add_one(counters, static_cast<std::size_t>(x0), static_cast<std::size_t>(x1));
      }
    }
  }

  OccupancyRows rows(h);
  std::size_t written = 0;
  for (std::size_t y = 0; y < h; ++y) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    const std::uint16_t* counters = grid.data() + y * w;
    std::size_t x = 0;
    while (x < w) {
      // Skips sixteen free pixels at once, but only when all sixteen lie in this row; otherwise
      // the read would run into the next row or past the grid.
      if (x + kLanes <= w && all_zero(counters + x)) {
        x += kLanes;
        continue;
      }
      const std::uint16_t count = counters[x];
      if (count == 0) {
        ++x;
        continue;
      }
      // A run ends where the count changes, not only at zero: counters 0 1 1 2 0 give 1 to 2 with
      // count 1, then 3 to 3 with count 2.
      const std::size_t start = x;
      while (x < w && counters[x] == count) ++x;
      if (++written > kMaxOccupancyRuns) return std::unexpected(text(kOccupancyOutputLimit));
      rows[y].push_back(
          OccupancyRun{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(x - 1), std::uint32_t{count}});
    }
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  return rows;
}

std::expected<OccupancyRows, std::string> measure_host_occupancy(const models::host_occupancy::Request& request,
                                                                 const CancelFlag& stop) {
  // Too many placements answer the frame's text before anything else is looked at.
  if (!stop_requested(stop) && request.placements.size() > kMaxOccupancyPlacements)
    return std::unexpected(text(kInvalidOccupancyDimensions));
  std::vector<OccupancyPlacement> placements;
  placements.reserve(request.placements.size());
  for (const auto& placement : request.placements)
    placements.push_back({placement.x, placement.y, placement.w, placement.h, &placement.source});
  return measure_host_occupancy(request.w, request.h, placements, stop);
}

}  // namespace brennholt::raster
