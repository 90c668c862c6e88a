/*
 * Converts bitmaps to rows of inclusive pixel runs and prepares such rows for nesting by checking,
 * optional hole filling and growth by a disk. The checks come first because filling and growing
 * rely on ordered runs within the width and on sizes that fit 32-bit arithmetic. Growth then reads
 * the base rows, widens their runs by a table of half-widths and merges them into normal form.
 * Each stage hands its error or stop straight back to the caller.
 */
#include "nesting/raster/raster_prepare.hpp"

#include <algorithm>
#include <cmath>

#include "nesting/raster/detail/enclosed_fill.hpp"

namespace brennholt::raster {
namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

bool rows_valid(const RunRows& rows, std::uint64_t w) {
  // The width is made signed so that it compares correctly with run ends. Runs must be ordered
  // without overlap but may touch: 0-3 then 4-6 passes, 0-3 then 3-6 fails.
  const auto width = static_cast<std::int64_t>(w);
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    std::int64_t previous_end = -1;
    for (const Run& run : rows.row(y)) {
      if (run.start <= previous_end || run.start < 0 || run.end < run.start || run.end >= width) return false;
      previous_end = run.end;
    }
  }
  return true;
}

// Output row by output row: every base row within the disk's reach contributes its runs
// widened by the disk's half-width at that offset.
std::expected<RunRows, std::string> dilate(const RunRows& base, std::int32_t h, std::int32_t r, GrowthDisk disk,
                                           const CancelFlag& stop) {
  const std::vector<std::int32_t> half = disk_half_widths(r, disk);
  const std::int32_t out_h = h + 2 * r;
  RunRows out;
  std::vector<Run> gathered;
  for (std::int32_t oy = 0; oy < out_h; ++oy) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    gathered.clear();
    // Output row oy lies at base row oy - r, so base rows oy - 2r to oy are within reach, clipped
    // to the raster. With h 5 and r 1, row 3 gathers base rows 1 to 3.
    const std::int32_t first = std::max(0, oy - 2 * r);
    const std::int32_t last = std::min(h - 1, oy);
    for (std::int32_t y = first; y <= last; ++y) {
      const std::int32_t k = half[static_cast<std::size_t>(oy - y)];  // dy = oy − r − y, index dy + r
      // The r added to both ends moves the run into the larger frame. As k never exceeds r, the
      // start stays at 0 or above and the end below w + 2r: run 4-6 with r 2 and k 1 becomes 5-9.
      for (const Run& run : base.row(static_cast<std::size_t>(y)))
        gathered.push_back({run.start + r - k, run.end + r + k});
    }
    // Runs from different base rows arrive out of order and overlapping, so they are merged before
    // being stored.
    normalize_runs(gathered);
    out.add_row(gathered);
  }
  out.shrink_to_fit();
  return out;
}

}  // namespace

std::vector<std::int32_t> disk_half_widths(std::int32_t radius, GrowthDisk disk) {
  std::vector<std::int32_t> half(static_cast<std::size_t>(2 * radius + 1));
  const std::int32_t reach = disk == GrowthDisk::gap ? 2 * radius : 0;
  for (std::int32_t dy = -radius; dy <= radius; ++dy) {
    // The factors give r² − dy² and the gap disk adds 2r. The product is never negative, so the
    // cast rounds the root down. For radius 2 the plain half-widths are 0, 1, 2, 1, 0 and the gap
    // ones are 2 in all five rows.
    const std::int32_t product = (radius + dy) * (radius - dy) + reach;
    half[static_cast<std::size_t>(dy + radius)] = static_cast<std::int32_t>(std::sqrt(static_cast<double>(product)));
  }
  return half;
}

void normalize_runs(std::vector<Run>& runs) {
  // Also keeps the resize at the end from turning an empty list into one run.
  if (runs.size() < 2) return;
  if (!std::is_sorted(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; }))
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  std::size_t kept = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    // Ends are inclusive, so the + 1 joins touching runs: 2-4 and 5-8 become 2-8, while 2-4 and
    // 6-8 stay apart. The maximum matters when a run lies inside the kept one, as 3-5 in 2-9.
    if (runs[i].start <= runs[kept].end + 1)
      runs[kept].end = std::max(runs[kept].end, runs[i].end);
    else
      runs[++kept] = runs[i];
  }
  runs.resize(kept + 1);
}

std::expected<RunRows, std::string> bitmap_to_runs(std::span<const std::uint8_t> bitmap, std::uint64_t w,
                                                   std::uint64_t h, const CancelFlag& stop) {
  RunRows rows;
  for (std::uint64_t y = 0; y < h; ++y) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    // A row is opened even if it gets no runs, so row index y keeps matching the bitmap.
    rows.begin_row();
    // The bitmap must hold at least w * h bytes.
    const std::uint8_t* line = bitmap.data() + y * w;
    std::uint64_t x = 0;
    while (x < w) {
      if (line[x] == 0) {
        ++x;
        continue;
      }
      const std::uint64_t start = x;
      while (x < w && line[x] != 0) ++x;
      Run& run = rows.add_run();
      run.start = static_cast<std::int32_t>(start);
      // x has stopped one past the run, and ends are inclusive: bytes 0 1 1 0 give run 1-2.
      run.end = static_cast<std::int32_t>(x - 1);
    }
  }
  rows.shrink_to_fit();
  return rows;
}

std::expected<void, std::string> check_part_raster(std::uint64_t w, std::uint64_t h, std::int64_t radius,
                                                  const RunRows& rows, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  // The sides and radius are bounded before they are multiplied below, so those products cannot
  // wrap.
  if (radius < 0 || radius > kMaxPrepareRadius || w < 1 || w > kMaxRasterSide || h < 1 || h > kMaxRasterSide ||
      rows.row_count() != h)
    return fail(kInvalidPrepareDimensions);
  const auto r = static_cast<std::uint64_t>(radius);
  // The grown raster must fit as well: 7000 x 7000 is within the limit, but with radius 50 it
  // becomes 7100 x 7100 = 50.41 million and fails.
  if (w * h > kMaxRasterCells || (w + 2 * r) * (h + 2 * r) > kMaxRasterCells) return fail(kPrepareCellLimit);
  if (!rows_valid(rows, w)) return fail(kInvalidPrepareRuns);
  return {};
}

std::expected<PreparedRaster, std::string> prepare_part_raster(std::uint64_t w, std::uint64_t h, std::int64_t radius,
                                                               const RunRows& rows, bool keep_holes,
                                                               const CancelFlag& stop, GrowthDisk disk) {
  if (auto checked = check_part_raster(w, h, radius, rows, stop); !checked) return std::unexpected(checked.error());
  const auto r = static_cast<std::uint64_t>(radius);

  PreparedRaster prepared;
  // The base is settled before growth, so the work limit counts the runs left after filling, and
  // filled holes are solid in the grown raster too. Kept holes are narrowed by the growth and may
  // close.
  if (keep_holes) {
    prepared.base = rows;
  } else {
    auto filled = detail::fill_enclosed_areas(rows, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), stop);
    if (!filled) return std::unexpected(filled.error());
    prepared.base = std::move(*filled);
  }
  // One step per base run and disk row; known before any output is built.
  if (prepared.base.runs().size() * (2 * r + 1) > kMaxDilationWork) return fail(kPrepareWorkLimit);
  auto dilated = dilate(prepared.base, static_cast<std::int32_t>(h), static_cast<std::int32_t>(r), disk, stop);
  if (!dilated) return std::unexpected(dilated.error());
  prepared.dilated = std::move(*dilated);
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  return prepared;
}

}  // namespace brennholt::raster
