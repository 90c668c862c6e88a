#pragma once
// The occupied pixels of a sheet: one sorted row of disjoint runs per sheet row. Runs may
// reach beyond the sheet's columns (blocked runs and grown footprints are not clipped).
//
// Beside each row it keeps where the row's free space lies in outline (before the first
// run, the leftmost stretches between runs of growing width, after the last run), so that
// a scan can rule out most of a packed row without walking it; the class keeps the two in
// step.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "app/models/run_rows.hpp"

namespace brennholt::raster {

// A free stretch between two runs of a row.
struct InnerGap {
  std::int32_t start = 0;
  std::int32_t width = 0;
};

// Where a row's free space lies, in outline; one cache line per row.
struct RowGaps {
  static constexpr std::int32_t kNoRun = std::numeric_limits<std::int32_t>::min();
  static constexpr std::size_t kKept = 6;
  std::int32_t first_start = std::numeric_limits<std::int32_t>::max();  // start of the first run
  std::int32_t tail_start = kNoRun;  // one past the end of the last run; kNoRun for an empty row
  std::int32_t widest = 0;           // the widest inner gap
  std::uint32_t kept = 0;
  // From the left, each inner gap wider than every inner gap before it (the first kKept of
  // them): the first at least w wide is the leftmost place between runs where w pixels fit.
  InnerGap widening[kKept];

  // The leftmost column from which a stretch of `width` free pixels may begin between runs
  // or in the free tail; nothing left of it holds one.
  std::int64_t room_for(std::int64_t width) const {
    if (width > widest) return tail_start;
    for (std::uint32_t i = 0; i < kept; ++i)
      if (widening[i].width >= width) return widening[i].start;
    const InnerGap& last = widening[kept - 1];  // the one wide enough comes after it
    return std::int64_t{last.start} + last.width;
  }
};

class SheetOccupancy {
 public:
  SheetOccupancy() = default;
  // `blocked` copied into `height` rows; rows beyond the given ones are empty.
  SheetOccupancy(const models::RunRows& blocked, std::int32_t height);

  std::size_t height() const { return rows_.size(); }
  std::span<const models::Run> row(std::size_t y) const { return rows_[y]; }
  const RowGaps& gaps(std::size_t y) const { return gaps_[y]; }

  // Inserts `run` into row `y`, joining every run it overlaps or touches.
  void occupy(std::size_t y, models::Run run);
  // Row `y` becomes the one run `run`.
  void fill(std::size_t y, models::Run run);

 private:
  void measure(std::size_t y);

  std::vector<std::vector<models::Run>> rows_;
  std::vector<RowGaps> gaps_;
};

}  // namespace brennholt::raster
