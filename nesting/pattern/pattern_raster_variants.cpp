/*
 * Converts raw part rasters into run rows, checks those rows, and tests two placed copies for
 * contact by comparing runs instead of pixels. The functions must run in that order: preparation
 * fills the solid and dilated rows, the check proves each row sorted and disjoint, and the pair
 * test relies on that to stop early. The check and the pair test charge one shared budget, while
 * preparation has its own cell limit and looks only at the stop flag.
 */
#include "nesting/pattern/pattern_raster_variants.hpp"

#include <cmath>
#include <limits>

#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::pattern {
namespace {

constexpr double kMaxMagnitude = 10'000'000;
constexpr std::uint64_t kMaxRawSide = 32768;
constexpr double kMaxPad = 256;
constexpr std::size_t kMaxRows = 32768;
constexpr std::int32_t kMaxRunEnd = 32768;

bool bounded(double v) { return std::isfinite(v) && std::abs(v) <= kMaxMagnitude; }

// `runs` belongs to the caller and keeps growing across calls, so the run limit covers the solid
// and dilated rows of all variants together. Ends are inclusive: 0..4 followed by 5..9 passes,
// 0..4 followed by 4..9 fails, and a one-pixel run has equal start and end. Starting
// `previous_end` at -1 lets the first run begin at column 0.
StepStatus check_runs(const RunRows& rows, PatternRasterBudget& budget, std::uint64_t& runs) {
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    std::int64_t previous_end = -1;
    for (const Run& run : rows.row(y)) {
      if (stop_requested(*budget.stop)) return fail(kPatternStopped);
      if (auto status = pattern_raster_work_step(budget); !status) return status;
      if (run.start < 0 || run.end > kMaxRunEnd || run.start <= previous_end || run.end < run.start)
        return fail(kInvalidRasterRuns);
      if (++runs > kMaxVariantRuns) return fail(kRasterExceedsLimit);
      previous_end = run.end;
    }
  }
  return {};
}

}  // namespace

std::int64_t saturated_round(double value) {
  // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
  const double rounded = std::floor(value + 0.5);
  if (std::isnan(rounded)) return 0;
  // As a double this literal is 2^63, the first value the cast below could not hold, so the
  // comparison must include equality.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

StepStatus pattern_raster_work_step(PatternRasterBudget& budget) {
  ++budget.steps;
  if (stop_requested(*budget.stop)) return fail(kPatternStopped);
  if (budget.steps > kRasterWorkLimit) return fail(kRasterWorkExceeded);
  return {};
}

StepStatus prepare_pattern_rasters(std::vector<Variant>& variants, const StopFlag& stop) {
  std::uint64_t total_cells = 0;
  for (Variant& variant : variants) {
    if (stop_requested(stop)) return fail(kPatternStopped);
    if (!variant.raw_raster) continue;
    // Taking the raw raster out means a second call skips this variant. Variants that arrive
    // without one keep the rows they already have.
    const models::pattern::RawRaster raw = std::move(*variant.raw_raster);
    variant.raw_raster.reset();
    const double pad = variant.pad;
    // The pad must be proved whole and small here, because it is cast to an integer below.
    if (raw.w < 1 || raw.w > kMaxRawSide || raw.h < 1 || raw.h > kMaxRawSide || !std::isfinite(pad) ||
        pad != std::floor(pad) || pad < 0 || pad > kMaxPad)
      return fail(kInvalidRawRaster);
    // The grown raster has the pad on both sides: 100 by 50 with pad 3 counts 106 × 56 = 5936
    // cells. The running total is tested before the raster is built, so an oversized batch fails
    // before that work.
    const auto margin = static_cast<std::uint64_t>(2 * pad);
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(raw.w + margin, raw.h + margin, &cells) ||
        __builtin_add_overflow(total_cells, cells, &total_cells))
      return fail(kRasterSizeOverflow);
    if (total_cells > kMaxRasterBatchCells) return fail(kRasterBatchCellLimit);
    auto prepared = raster::prepare_part_raster(raw.w, raw.h, static_cast<std::int64_t>(pad), raw.runs, true, stop);
    if (!prepared) {
      // A stop during preparation is reported as a stop, whatever error text came back.
      if (stop_requested(stop)) return fail(kPatternStopped);
      return std::unexpected(prepared.error());
    }
    variant.solid = std::move(prepared->base);
    variant.dilated = std::move(prepared->dilated);
  }
  return {};
}

StepStatus check_pattern_variants(const std::vector<Variant>& variants, PatternRasterBudget& budget) {
  std::uint64_t runs = 0;
  for (const Variant& v : variants) {
    if (!bounded(v.w) || !bounded(v.h) || !bounded(v.x) || !bounded(v.y) || !bounded(v.pad) || v.w <= 0 || v.h <= 0 ||
        v.pad < 0 || v.solid.row_count() > kMaxRows || v.dilated.row_count() > kMaxRows)
      return fail(kInvalidRaster);
    if (auto status = check_runs(v.solid, budget, runs); !status) return status;
    if (auto status = check_runs(v.dilated, budget, runs); !status) return status;
  }
  return {};
}

std::expected<bool, std::string> pattern_pair_collides(const Item& a, const Item& b, double shift,
                                                       const std::vector<Variant>& variants,
                                                       PatternRasterBudget& budget) {
  const Variant& va = variants[a.variant];
  const Variant& vb = variants[b.variant];
  const double ax = a.cx - shift - va.w / 2 + va.x - va.pad, ay = a.cy - va.h / 2 + va.y - va.pad;
  const double bx = b.cx - vb.w / 2 + vb.x, by = b.cy - vb.h / 2 + vb.y;
  // b's solid origin in the pixel coordinates of a's dilated raster. The difference is rounded
  // once, so all rows and runs of b move by the same whole offset.
  const std::int64_t dx = saturated_round(bx - ax), dy = saturated_round(by - ay);
  const auto zone_rows = static_cast<std::int64_t>(va.dilated.row_count());
  for (std::size_t t = 0; t < vb.solid.row_count(); ++t) {
    if (auto status = pattern_raster_work_step(budget); !status) return std::unexpected(status.error());
    const std::int64_t r = static_cast<std::int64_t>(t) + dy;
    if (r < 0 || r >= zone_rows) continue;
    const std::span<const Run> zone = va.dilated.row(static_cast<std::size_t>(r));
    for (const Run& run : vb.solid.row(t)) {
      const std::int64_t start = run.start + dx, end = run.end + dx;
      for (const Run& z : zone) {
        if (auto status = pattern_raster_work_step(budget); !status) return std::unexpected(status.error());
        // Zone runs are sorted, so the first one that reaches `start` decides. With b's run at
        // 17..20, a zone run 0..13 is skipped; 18..25 would be a hit, while 23..25 ends the search
        // because later runs lie even further right.
        if (z.end < start) continue;
        if (end >= z.start) return true;
        break;
      }
    }
  }
  return false;
}

}  // namespace brennholt::pattern
