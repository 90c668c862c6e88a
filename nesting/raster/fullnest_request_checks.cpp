/*
 * Turns raw shapes into solid and grown run lists under limits for the whole batch, and checks a
 * request against fixed bounds before it is used for placing. Preparation must run first, because
 * validation looks at the run lists it produces. Memory, flood cells and dilation work add up over
 * all shapes of the request, so many small shapes can reach a limit as well as one large shape.
 * Arithmetic that could wrap is reported as an overflow error.
 */
#include "nesting/raster/fullnest_request_checks.hpp"

#include <cmath>
#include <unordered_set>

#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

using models::fullnest_fresh::Request;
using models::fullnest_fresh::Shape;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// Sums that refuse to wrap.
bool add_to(std::uint64_t& total, std::uint64_t amount) { return !__builtin_add_overflow(total, amount, &total); }
// On false `product` holds a wrapped value, so callers must give up and not use it.
bool multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product) {
  return !__builtin_mul_overflow(a, b, &product);
}

// Estimates the memory of a run list as 24 bytes per row and 8 per run: 10 rows with 25 runs count
// 240 + 200 = 440. `bytes` means something only when the answer is true.
bool bytes_of(const RunRows& rows, std::uint64_t& bytes) {
  std::uint64_t row_bytes = 0, run_bytes = 0;
  bytes = 0;
  return multiply(rows.row_count(), kRowBytes, row_bytes) && multiply(rows.runs().size(), kRunBytes, run_bytes) &&
         add_to(bytes, row_bytes) && add_to(bytes, run_bytes);
}

// Adds up the lists the shape carries at this moment; a shape without source runs counts 0 for
// them.
bool shape_bytes(const Shape& shape, std::uint64_t& bytes) {
  std::uint64_t solid = 0, grown = 0, source = 0;
  bytes = 0;
  if (!bytes_of(shape.lab_solid_runs, solid) || !bytes_of(shape.lab_dilated_runs, grown)) return false;
  if (shape.lab_source_runs && !bytes_of(*shape.lab_source_runs, source)) return false;
  return add_to(bytes, solid) && add_to(bytes, grown) && add_to(bytes, source);
}

// The grown size must be the size plus the pad on both sides: w = 100 with pad 3 needs `lab_dw`
// 106. The ranges are checked first, so the negative pads are gone before the cast to unsigned and
// the sums cannot wrap.
bool raw_padding_valid(const Shape& shape) {
  if (shape.w < 1 || shape.w > kMaxShapeSide || shape.h < 1 || shape.h > kMaxShapeSide) return false;
  if (shape.lab_pad < 0 || shape.lab_pad > static_cast<std::int32_t>(kMaxShapePad)) return false;
  const auto pad = static_cast<std::uint64_t>(shape.lab_pad);
  return shape.lab_dw == shape.w + 2 * pad && shape.lab_dh == shape.h + 2 * pad;
}

// Replaces the source runs of one shape with its solid and grown runs. The shape changes only
// after the last check, so an error leaves this one as it was, while shapes handled earlier stay
// prepared. The caller must have made sure that source runs are present.
std::expected<void, std::string> prepare_shape(Shape& shape, std::uint64_t& memory, std::uint64_t& flood_cells,
                                               std::uint64_t& dilation_work, const CancelFlag& stop) {
  if (!raw_padding_valid(shape)) return fail(kInvalidRawPadding);
  // Flood cells are charged only when holes are not preserved. Both sides are at most 32768 by
  // now, so their product cannot wrap.
  if (!shape.lab_preserve_holes) {
    if (!add_to(flood_cells, shape.w * shape.h)) return fail(kRasterSizeOverflow);
    if (flood_cells > kMaxBatchFloodCells) return fail(kFloodCellLimit);
  }
  // The gap disk: the pad keeps the gap on diagonals as well as along rows and columns.
  auto prepared = prepare_part_raster(shape.w, shape.h, shape.lab_pad, *shape.lab_source_runs,
                                      shape.lab_preserve_holes, stop, GrowthDisk::gap);
  if (!prepared) return std::unexpected(prepared.error());
  std::uint64_t work = 0;
  // Dilation work is the number of solid runs times the rows a disk spans: 200 runs with pad 3
  // count 200 * 7 = 1400. It is added after the preparation because the run count is not known
  // earlier.
  if (!multiply(prepared->base.runs().size(), 2 * static_cast<std::uint64_t>(shape.lab_pad) + 1, work) ||
      !add_to(dilation_work, work))
    return fail(kRasterSizeOverflow);
  if (dilation_work > kMaxBatchDilationWork) return fail(kDilationWorkLimit);

  // Old and new lists exist side by side for a moment, so the limit is tested on both together.
  // With 1000 bytes in total, 300 of them in this shape, and 450 new ones, 1450 is tested and 1150
  // remains. `memory` already includes the old bytes, so the subtraction cannot go below zero.
  std::uint64_t old_bytes = 0, solid_bytes = 0, grown_bytes = 0, with_new = memory;
  if (!shape_bytes(shape, old_bytes) || !bytes_of(prepared->base, solid_bytes) ||
      !bytes_of(prepared->dilated, grown_bytes) || !add_to(with_new, solid_bytes) || !add_to(with_new, grown_bytes))
    return fail(kRasterSizeOverflow);
  if (with_new > kMaxBatchRasterBytes) return fail(kRasterMemoryLimit);
  shape.lab_solid_runs = std::move(prepared->base);
  shape.lab_dilated_runs = std::move(prepared->dilated);
  shape.lab_source_runs.reset();
  memory = with_new - old_bytes;
  return {};
}

// Runs in a row must be ascending, must not overlap and must lie in 0 to limit - 1, with inclusive
// ends: 0-4 and 5-9 may touch, 0-4 and 4-9 are refused. `run_count` carries on from list to list,
// so its cap holds for all shapes of the request together.
bool runs_valid(const RunRows& rows, std::int64_t limit, std::uint64_t& run_count) {
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    std::int64_t previous_end = -1;
    for (const Run& run : rows.row(y)) {
      if (run.start < 0 || run.start <= previous_end || run.end < run.start || run.end >= limit) return false;
      if (++run_count > kMaxRequestRuns) return false;
      previous_end = run.end;
    }
  }
  return true;
}

// Offsets are widened before `abs`, which has no valid answer for the smallest 32-bit value. A
// negative pad becomes a huge unsigned number and fails its limit. Matching row counts let later
// code index rows by the shape's height.
bool shape_valid(const Shape& shape) {
  return std::abs(std::int64_t{shape.x}) <= kMaxShapeOffset && std::abs(std::int64_t{shape.y}) <= kMaxShapeOffset &&
         shape.w <= kMaxShapeSide && shape.h <= kMaxShapeSide &&
         static_cast<std::uint32_t>(shape.lab_pad) <= kMaxShapePad && shape.lab_dw <= kMaxGrownSide &&
         shape.lab_dh <= kMaxGrownSide && shape.lab_solid_runs.row_count() == shape.h &&
         shape.lab_dilated_runs.row_count() == shape.lab_dh;
}

// Width 0 stands for a strip and passes only with `allow_strip`. There may be fewer blocked rows
// than sheet rows, but not more; `gh` is known to be at least 1 before it is cast for that
// comparison.
bool limits_valid(const Request& request, bool allow_strip) {
  const bool width_ok = (request.gw >= 1 && request.gw <= kMaxSheetSide) || (allow_strip && request.gw == 0);
  return request.gh >= 1 && request.gh <= kMaxSheetSide && width_ok && std::isfinite(request.res_mm) &&
         request.res_mm > 0 && request.res_mm <= kMaxResMm && request.gap_px >= 0 && request.gap_px <= kMaxGapPx &&
         request.worker_index <= kMaxWorkerIndex && request.items.size() <= kMaxItems &&
         request.blocked_runs.row_count() <= static_cast<std::size_t>(request.gh);
}

// Unlike shape runs, blocked runs may start left of column 0 and reach past the sheet. Starting
// from the smallest value lets a first run at a negative column through.
bool blocked_rows_valid(const RunRows& rows) {
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    std::int64_t previous_end = std::numeric_limits<std::int64_t>::min();
    for (const Run& run : rows.row(y)) {
      if (run.start < kMinBlockedColumn || run.start <= previous_end || run.end > kMaxBlockedColumn ||
          run.end < run.start)
        return false;
      previous_end = run.end;
    }
  }
  return true;
}

}  // namespace

std::expected<void, std::string> prepare_fullnest_rasters(Request& request, const CancelFlag& stop) {
  // The whole request is added up before any shape is prepared, so one that is already too large
  // is refused early. The second loop then keeps this total up to date.
  std::uint64_t memory = 0;
  for (const auto& item : request.items)
    for (const auto& variant : item.variants)
      for (const Shape& shape : variant.parts) {
        std::uint64_t bytes = 0;
        if (!shape_bytes(shape, bytes) || !add_to(memory, bytes)) return fail(kRasterSizeOverflow);
      }
  if (memory > kMaxBatchRasterBytes) return fail(kRasterMemoryLimit);

  std::uint64_t flood_cells = 0, dilation_work = 0;
  for (auto& item : request.items)
    for (auto& variant : item.variants)
      for (Shape& shape : variant.parts) {
        if (stop_requested(stop)) return std::unexpected(stopped_text());
        // A shape without source runs is taken as already prepared; its run lists are left for the
        // validation to check.
        if (!shape.lab_source_runs) continue;
        if (auto prepared = prepare_shape(shape, memory, flood_cells, dilation_work, stop); !prepared) return prepared;
      }
  return {};
}

std::expected<void, std::string> validate_fullnest_request(const Request& request, bool allow_strip) {
  if (!limits_valid(request, allow_strip)) return fail(kInvalidLimits);
  std::unordered_set<std::uint64_t> seen_items;
  std::uint64_t run_count = 0;
  for (const auto& item : request.items) {
    // Unique item indices let a run map an index back to one item.
    if (!seen_items.insert(item.item_index).second || !std::isfinite(item.area) || item.area < 0 ||
        item.variants.empty() || item.variants.size() > kMaxVariants)
      return fail(kInvalidItem);
    for (std::size_t v = 0; v < item.variants.size(); ++v) {
      const auto& variant = item.variants[v];
      // A variant's index must equal its place in the list, because variants are looked up by that
      // index.
      if (variant.variant_index != v || variant.w < 1 || variant.w > kMaxSheetSide || variant.h < 1 ||
          variant.h > kMaxSheetSide || !std::isfinite(variant.angle) || variant.parts.size() > kMaxShapes)
        return fail(kInvalidVariant);
      for (const Shape& shape : variant.parts) {
        if (!shape_valid(shape)) return fail(kInvalidShape);
        if (!runs_valid(shape.lab_solid_runs, static_cast<std::int64_t>(shape.w), run_count) ||
            !runs_valid(shape.lab_dilated_runs, static_cast<std::int64_t>(shape.lab_dw), run_count))
          return fail(kInvalidRuns);
      }
    }
  }
  if (!blocked_rows_valid(request.blocked_runs)) return fail(kInvalidBlockedRows);
  return {};
}

}  // namespace brennholt::raster
