/*
 * Finds connected areas by a breadth-first search whose nodes are whole runs. The source is first
 * normalised with radius 0, then two index tables link the flat run list to its rows. Each run not
 * yet reached seeds a search that gathers area and bounding box, and the areas that are large
 * enough are sorted at the end.
 */
#include "nesting/raster/mask_components.hpp"

#include <algorithm>
#include <cstdint>

#include "nesting/raster/detail/run_adjacency.hpp"
#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

constexpr std::size_t kPollPeriod = 4096;

}  // namespace

// The walk goes over maximal runs rather than pixels; a run's first pixel comes before the
// first pixel of every later run in row-major order, so meeting runs in order meets the
// components in the order of their first pixels.
std::expected<std::vector<models::prefill::Component>, std::string> find_mask_components(
    const models::MaskComponentsRequest& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  auto checked = prepare_part_raster(request.w, request.h, 0, request.source, true, stop);
  if (!checked) return std::unexpected(checked.error());
  const RunRows& rows = checked->dilated;  // the source in normal form

  // Flat index of each row's first run, plus a closing entry. Rows with 2, 0 and 1 runs give
  // row_begin 0, 2, 2, 3 and row_of 0, 0, 2.
  std::vector<std::size_t> row_begin;
  row_begin.reserve(rows.row_count() + 1);
  std::vector<std::uint32_t> row_of(rows.runs().size());
  for (std::size_t y = 0, index = 0; y < rows.row_count(); ++y) {
    row_begin.push_back(index);
    for (std::size_t k = 0; k < rows.row(y).size(); ++k) row_of[index++] = static_cast<std::uint32_t>(y);
  }
  row_begin.push_back(rows.runs().size());

  const auto runs = rows.runs();
  std::vector<std::uint8_t> reached(runs.size(), 0);
  std::vector<std::size_t> queue;
  std::vector<models::prefill::Component> kept;
  // Shared by the seed loop and the search loop, so the stop flag is polled at a steady rate
  // whether there are many small components or one large one.
  std::size_t steps = 0;
  for (std::size_t seed = 0; seed < runs.size(); ++seed) {
    if (steps++ % kPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    if (reached[seed]) continue;
    queue.clear();
    queue.push_back(seed);
    reached[seed] = 1;
    // The minima start at the raster size and the maxima at 0, so the first run sets all four
    // bounds.
    models::prefill::Component box{0, request.w, request.h, 0, 0, 0, 0};
    // The queue grows while it is read. Runs are marked when pushed, not when visited, so none is
    // queued or counted twice.
    for (std::size_t next = 0; next < queue.size(); ++next) {
      if (steps++ % kPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
      const std::size_t index = queue[next];
      const Run run = runs[index];
      const std::size_t y = row_of[index];
      box.area += static_cast<std::size_t>(run.end - run.start + 1);
      box.min_x = std::min(box.min_x, static_cast<std::size_t>(run.start));
      box.max_x = std::max(box.max_x, static_cast<std::size_t>(run.end));
      box.min_y = std::min(box.min_y, y);
      box.max_y = std::max(box.max_y, y);
      for (const std::size_t neighbour : {y - 1, y + 1}) {
        if (neighbour >= rows.row_count()) continue;  // y − 1 wraps above row 0
        // The range is relative to the neighbouring row, so row_begin turns it into flat indices.
        // The run's own ends are passed unwidened, which keeps areas touching only at a corner
        // apart.
        const auto [first, last] = detail::overlapping_runs(rows.row(neighbour), run.start, run.end);
        for (std::size_t k = row_begin[neighbour] + first; k < row_begin[neighbour] + last; ++k) {
          if (reached[k]) continue;
          reached[k] = 1;
          queue.push_back(k);
        }
      }
    }
    // Tested before the count limit, so small areas do not use up the allowance.
    if (box.area < request.min_area) continue;
    if (kept.size() >= kMaxMaskComponents) return std::unexpected(std::string(kComponentCountLimit));
    box.w = box.max_x - box.min_x + 1;
    box.h = box.max_y - box.min_y + 1;
    kept.push_back(box);
  }
  // Stability keeps equal areas in seed order, the order of their first pixels.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.area > b.area; });
  return kept;
}

}  // namespace brennholt::raster
