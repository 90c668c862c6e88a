/*
 * Validates a request against fixed limits, then computes either the blocked runs of a box or the
 * best of several candidate plans; the two entry points share no state. The first grows each
 * shape, clips it, collects its runs by row, and merges a row only after all shapes have
 * contributed. The second scores one candidate at a time and keeps a running best. Both poll the
 * stop flag as they go and answer a refusal with an error text instead of a partial result.
 */
#include "nesting/raster/finish_commands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {

namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

std::expected<models::finish_obstacles::FinishObstacles, std::string> build_finish_obstacles(
    const models::finish_obstacles::Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return fail(kRasterStopped);
  const bool box_ok = request.gw >= 1 && request.gw <= kMaxFinishBoxSide && request.gh >= 1 &&
                      request.gh <= kMaxFinishBoxSide;
  if (!box_ok || request.gap_px < 0 || request.gap_px > kMaxFinishGapPx || request.shapes.size() > kMaxFinishShapes)
    return fail(kInvalidFinishLimits);
  const std::int64_t g = request.gap_px;
  const auto gw = static_cast<std::int64_t>(request.gw);
  const auto gh = static_cast<std::int64_t>(request.gh);

  std::vector<std::vector<Run>> rows(request.gh);
  std::uint64_t cells = 0;
  std::uint64_t intervals = 0;
  for (const auto& shape : request.shapes) {
    if (stop_requested(stop)) return fail(kRasterStopped);
    const bool shape_ok = shape.w >= 1 && shape.w <= kMaxRasterSide && shape.h >= 1 && shape.h <= kMaxRasterSide &&
                          std::llabs(shape.x) <= kMaxFinishShapeOffset && std::llabs(shape.y) <= kMaxFinishShapeOffset;
    if (!shape_ok) return fail(kInvalidFinishShape);
    // The total over all shapes is checked before this shape is grown, so an excessive request is
    // refused without building its raster. A 10 × 4 shape with gap 3 counts as 16 × 10 = 160
    // cells.
    cells += (shape.w + 2 * static_cast<std::uint64_t>(g)) * (shape.h + 2 * static_cast<std::uint64_t>(g));
    if (cells > kMaxFinishGrownCells) return fail(kFinishCellLimit);
    // The gap disk, as the moved roots are grown by the raster jobs.
    auto grown = prepare_part_raster(shape.w, shape.h, g, shape.source, true, stop, GrowthDisk::gap);
    if (!grown) return std::unexpected(grown.error());
    const std::size_t grown_rows = grown->dilated.row_count();
    for (std::size_t n = 0; n < grown_rows; ++n) {
      if (stop_requested(stop)) return fail(kRasterStopped);
      // Row 0 of the grown raster lies g rows above the shape. With y = 2 and g = 3, n = 0 maps to
      // row -1 and is skipped, and n = 1 maps to row 0.
      const std::int64_t i = static_cast<std::int64_t>(shape.y) - g + static_cast<std::int64_t>(n);
      if (i < 0 || i >= gh) continue;
      for (const Run& run : grown->dilated.row(n)) {
        // Clipping in 64 bits makes the later casts to 32 bits lossless. In a box 100 wide, a run
        // 0..20 of a shape at x 95 with gap 3 becomes 92..99; a run wholly outside ends with e <
        // s.
        const std::int64_t s = std::max<std::int64_t>(0, shape.x - g + run.start);
        const std::int64_t e = std::min<std::int64_t>(gw - 1, shape.x - g + run.end);
        if (e < s) continue;
        // Counts runs before merging, which bounds what the row lists can hold at once.
        if (++intervals > kMaxFinishIntervals) return fail(kFinishIntervalLimit);
        rows[static_cast<std::size_t>(i)].push_back(Run{static_cast<std::int32_t>(s), static_cast<std::int32_t>(e)});
      }
    }
  }

  models::finish_obstacles::FinishObstacles answer;
  for (auto& row : rows) {
    if (stop_requested(stop)) return fail(kRasterStopped);
    // Shapes contribute in request order, so a row is unsorted until here; the merge below
    // compares only with the last merged run.
    std::sort(row.begin(), row.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    std::vector<Run> merged;
    for (const Run& run : row) {
      // Touching runs join as well: 2..5 and 6..9 become 2..9. The maximum keeps the longer end
      // when a run lies inside the previous one.
      if (!merged.empty() && static_cast<std::int64_t>(run.start) <= static_cast<std::int64_t>(merged.back().end) + 1)
        merged.back().end = std::max(merged.back().end, run.end);
      else
        merged.push_back(run);
    }
    // Empty rows are added too, so row positions in the answer stay equal to rows of the box.
    answer.blocked_runs.add_row(merged);
    // Swapping with an empty vector gives up the row's storage, which `clear` would keep.
    std::vector<Run>().swap(row);
  }
  return answer;
}

std::expected<models::finish_policy::Choice, std::string> choose_finish_candidate(
    const models::finish_policy::Request& request, const CancelFlag& stop) {
  const std::string& direction = request.direction;
  const bool left = direction == "left";
  const bool down = direction == "down";
  const bool area = direction == "area";
  // Written as a negated comparison so that a NaN resolution is refused too.
  if (!(request.res_mm > 0) || !std::isfinite(request.res_mm) || !std::isfinite(request.gh) || !(left || down || area) ||
      request.candidates.empty() || request.candidates.size() > kMaxFinishCandidates)
    return fail(kInvalidFinishPolicy);
  const double r = request.res_mm;
  const double infinity = std::numeric_limits<double>::infinity();

  models::finish_policy::Choice best;
  bool have_best = false;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < request.candidates.size(); ++i) {
    if (stop_requested(stop)) return fail(kServiceStopped);
    const auto& placed = request.candidates[i].placed;
    total += placed.size();
    if (placed.empty() || total > kMaxFinishPlacements) return fail(kInvalidFinishCandidate);
    double weighted = 0;
    double weights = 0;
    // For "left" and "down" the extents are measured from the origin and never fall below 0. The
    // area needs the true bounding rectangle, so there the first placement must set both maxima.
    double max_x = area ? -infinity : 0;
    double max_y = area ? -infinity : 0;
    double min_x = infinity;
    double min_y = infinity;
    for (std::size_t k = 0; k < placed.size(); ++k) {
      if (k % kFinishPollPeriod == 0 && stop_requested(stop)) return fail(kServiceStopped);
      const auto& p = placed[k];
      const bool finite = std::isfinite(p.area) && std::isfinite(p.w) && std::isfinite(p.h) && std::isfinite(p.x) &&
                          std::isfinite(p.y);
      if (!finite || p.w < 0 || p.h < 0) return fail(kInvalidFinishPlacement);
      // A weight of at least 1 lets items with tiny or no area count and keeps the divisor above
      // zero.
      const double q = std::max(p.area, 1.0);
      // With r = 0.5, an item at x 10 with width 20 scores 0.5 × 20 = 10 for "left". For "down"
      // with gh 100, y 80 and height 10 it scores 0.5 × 15 = 7.5; a centre beyond the lower edge
      // scores 0.
      const double value = left ? r * (p.x + p.w / 2) : std::max(0.0, r * (request.gh - (p.y + p.h / 2)));
      weighted += q * value;
      weights += q;
      max_x = std::max(max_x, r * (p.x + p.w));
      max_y = std::max(max_y, r * (p.y + p.h));
      min_x = std::min(min_x, r * p.x);
      min_y = std::min(min_y, r * p.y);
    }
    const double metric = area ? (max_x - min_x) * (max_y - min_y) : weighted / weights;
    // Finite inputs can still overflow in the products and sums, and an infinite or NaN score
    // would make the comparisons below meaningless.
    if (!std::isfinite(metric) || !std::isfinite(max_x) || !std::isfinite(max_y)) return fail(kFinishMetricOverflow);
    const auto& kept = best.metric;
    // All comparisons are strict, so of fully equal candidates the earliest stays. In "area" mode
    // `moment` holds the rectangle's area.
    const bool better = !have_best || metric < kept.moment || (metric == kept.moment && max_x < kept.max_x) ||
                        (metric == kept.moment && max_x == kept.max_x && max_y < kept.max_y);
    if (better) {
      best.index = i;
      best.metric = {metric, max_x, max_y};
      have_best = true;
    }
  }
  if (stop_requested(stop)) return fail(kServiceStopped);
  return best;
}

}  // namespace brennholt::raster
