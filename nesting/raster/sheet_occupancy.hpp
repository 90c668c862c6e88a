#pragma once
// The occupied pixels of a sheet: one sorted row of disjoint runs per sheet row. Runs may
// reach beyond the sheet's columns (blocked runs and grown footprints are not clipped).
//
// The rows lie one after another in a single array, each in a slot with some room to grow,
// so that a scan down neighbouring rows reads neighbouring memory. A row that outgrows its
// slot moves to a larger one at the end of the array; once the slots left behind add up to
// half the array, every row is laid out afresh in order.
//
// Beside each row it keeps where the row's free space lies in outline (before the first
// run, the leftmost stretches between runs of growing width, after the last run), so that
// a scan can rule out most of a packed row without walking it; the class keeps them in
// step.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "records/run_rows.hpp"

namespace brennholt::raster {

// A free stretch between two runs of a row.
struct InnerGap {
  std::int32_t start = 0;
  std::int32_t width = 0;
};

// Where a row's free space lies, in outline: 16 bytes, so that a scan over many rows reads
// few cache lines.
struct RowOutline {
  static constexpr std::int32_t kNoRun = std::numeric_limits<std::int32_t>::min();
  std::int32_t first_start = std::numeric_limits<std::int32_t>::max();  // start of the first run
  std::int32_t tail_start = kNoRun;  // one past the end of the last run; kNoRun for an empty row
  std::int32_t widest = 0;           // the widest inner gap
  std::uint32_t kept = 0;            // inner gaps kept in the row's WideningGaps
};

// From the left, each inner gap of a row wider than every inner gap before it (the first
// kKept of them): the first at least w wide is the leftmost place between runs where w
// pixels fit. Kept apart from the outline, which most scans need alone.
struct WideningGaps {
  static constexpr std::size_t kKept = 6;
  InnerGap gaps[kKept];
};

class SheetOccupancy {
 public:
  SheetOccupancy() = default;
  // `blocked` copied into `height` rows; rows beyond the given ones are empty.
  SheetOccupancy(const models::RunRows& blocked, std::int32_t height);

  std::size_t height() const { return slots_.size(); }
  std::span<const models::Run> row(std::size_t y) const {
    const RowSlot& slot = slots_[y];
    return {runs_.data() + slot.offset, slot.size};
  }
  const RowOutline& outline(std::size_t y) const { return outlines_[y]; }

  // The leftmost column of row `y` from which a stretch of `width` (at least 1) free pixels
  // may begin between runs or in the free tail; nothing left of it holds one.
  std::int64_t room_for(std::size_t y, std::int64_t width) const {
    const RowOutline& outline = outlines_[y];
    if (width > outline.widest) return outline.tail_start;
    const InnerGap* gaps = widening_[y].gaps;
    for (std::uint32_t i = 0; i < outline.kept; ++i)
      if (gaps[i].width >= width) return gaps[i].start;
    const InnerGap& last = gaps[outline.kept - 1];  // the one wide enough comes after it
    return std::int64_t{last.start} + last.width;
  }

  // Inserts `run` into row `y`, joining every run it overlaps or touches.
  void occupy(std::size_t y, models::Run run);
  // Row `y` becomes the one run `run`.
  void fill(std::size_t y, models::Run run);

 private:
  struct RowSlot {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };

  void measure(std::size_t y);
  // Gives row `y` a slot with room for at least `needed` runs.
  void regrow(std::size_t y, std::size_t needed);
  // Lays every row out afresh in order, row `y` with room for at least `needed` runs.
  void lay_out(std::size_t y, std::size_t needed);

  std::vector<models::Run> runs_;
  std::vector<RowSlot> slots_;
  std::size_t abandoned_ = 0;  // room in slots that rows have moved out of
  std::vector<RowOutline> outlines_;
  std::vector<WideningGaps> widening_;
};

}  // namespace brennholt::raster
