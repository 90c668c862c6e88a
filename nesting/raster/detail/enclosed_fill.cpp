/*
 * Turns each row of material into its empty runs, floods from the empty runs on the border through
 * overlapping runs in neighbouring rows, and writes the unreached ones back as material. One flat
 * index identifies an empty run in the run list, the open flags, the row table and the queue, so
 * the run list must not change once the flood begins. Both the flood and the final merge ask for a
 * stop and give up with an error, without a partial raster.
 */
#include "nesting/raster/detail/enclosed_fill.hpp"

#include <vector>

#include "nesting/raster/detail/run_adjacency.hpp"

namespace brennholt::raster::detail {
namespace {

using models::Run;
using models::RunRows;

constexpr std::size_t kPollPeriod = 4096;

// The empty runs of every row, flat, with the start of each row's slice.
struct EmptyRuns {
  std::vector<Run> runs;
  // The extra last entry lets row() compute the length of the final slice like that of the others.
  std::vector<std::size_t> row_begin;  // h + 1 entries

  std::span<const Run> row(std::size_t y) const {
    return std::span<const Run>(runs).subspan(row_begin[y], row_begin[y + 1] - row_begin[y]);
  }
};

// Collects the gaps between runs by tracking the first column not yet covered. With w = 10 and
// material 2–4 and 5–6 the gaps are 0–1 and 7–9; the touching runs leave none between them. A row
// without material gives one gap of full width.
EmptyRuns empty_runs_of(const RunRows& rows, std::int32_t w, std::int32_t h) {
  EmptyRuns empty;
  empty.row_begin.reserve(static_cast<std::size_t>(h) + 1);
  // A row with k runs has at most k + 1 gaps, so this space is enough for all rows.
  empty.runs.reserve(rows.runs().size() + static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y) {
    empty.row_begin.push_back(empty.runs.size());
    std::int32_t next_free = 0;
    for (const Run& run : rows.row(static_cast<std::size_t>(y))) {
      if (run.start > next_free) empty.runs.push_back({next_free, run.start - 1});
      next_free = run.end + 1;
    }
    if (next_free <= w - 1) empty.runs.push_back({next_free, w - 1});
  }
  empty.row_begin.push_back(empty.runs.size());
  return empty;
}

}  // namespace

std::expected<RunRows, std::string> fill_enclosed_areas(const RunRows& rows, std::int32_t w, std::int32_t h,
                                                        const CancelFlag& stop) {
  const EmptyRuns empty = empty_runs_of(rows, w, h);
  std::vector<std::uint8_t> open(empty.runs.size(), 0);  // reaches the border
  std::vector<std::uint32_t> row_of(empty.runs.size());
  for (std::int32_t y = 0; y < h; ++y)
    for (std::size_t i = empty.row_begin[static_cast<std::size_t>(y)];
         i < empty.row_begin[static_cast<std::size_t>(y) + 1]; ++i)
      row_of[i] = static_cast<std::uint32_t>(y);

  std::vector<std::size_t> queue;
  // Marking a run when it is queued, not when it is taken out, keeps it from entering the queue
  // twice.
  auto reach = [&](std::size_t index) {
    if (open[index]) return;
    open[index] = 1;
    queue.push_back(index);
  };
  for (std::size_t i = 0; i < empty.runs.size(); ++i) {
    const bool border_row = row_of[i] == 0 || row_of[i] == static_cast<std::uint32_t>(h - 1);
    if (border_row || empty.runs[i].start == 0 || empty.runs[i].end == w - 1) reach(i);
  }
  // The queue grows during the loop, so it is walked by index and its size is read again each
  // time.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    if (next % kPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    const std::size_t index = queue[next];
    const Run run = empty.runs[index];
    const std::int32_t y = static_cast<std::int32_t>(row_of[index]);
    for (const std::int32_t neighbour : {y - 1, y + 1}) {
      if (neighbour < 0 || neighbour >= h) continue;
      const auto row = empty.row(static_cast<std::size_t>(neighbour));
      // The answer is a half-open range within the neighbour's slice; adding the row's base turns
      // it into flat indexes.
      const auto [first, last] = overlapping_runs(row, run.start, run.end);
      const std::size_t base = empty.row_begin[static_cast<std::size_t>(neighbour)];
      for (std::size_t k = first; k < last; ++k) reach(base + k);
    }
  }

  // Material and the enclosed empty runs together, joined into maximal runs.
  RunRows filled;
  std::vector<Run> merged;
  for (std::int32_t y = 0; y < h; ++y) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    merged.clear();
    const auto material = rows.row(static_cast<std::size_t>(y));
    const auto gaps = empty.row(static_cast<std::size_t>(y));
    const std::size_t gap_base = empty.row_begin[static_cast<std::size_t>(y)];
    std::size_t m = 0, g = 0;
    // Joins runs that touch as well as runs that overlap. Input runs may touch, and a filled gap
    // lies directly against its material: 2–4, gap 5–6 and 7–8 become 2–8.
    auto append = [&](Run run) {
      if (!merged.empty() && run.start <= merged.back().end + 1)
        merged.back().end = std::max(merged.back().end, run.end);
      else
        merged.push_back(run);
    };
    // Takes material and enclosed gaps in order of their start, which append relies on, and passes
    // over gaps that reach the border.
    while (m < material.size() || g < gaps.size()) {
      if (g < gaps.size() && open[gap_base + g]) {
        ++g;
        continue;
      }
      if (g >= gaps.size() || (m < material.size() && material[m].start < gaps[g].start))
        append(material[m++]);
      else
        append(gaps[g++]);
    }
    filled.add_row(merged);
  }
  filled.shrink_to_fit();
  return filled;
}

}  // namespace brennholt::raster::detail
