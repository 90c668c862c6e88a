/*
 * Builds and edits the rows of occupied runs. The constructor copies the blocked rows into slots;
 * afterwards `occupy` joins a run into a row and `fill` replaces a row, and each ends in
 * `measure`, which brings the outline and gaps read by `room_for` up to date. A full slot goes
 * through `regrow`, which either moves the row to the end of the array or has `lay_out` rebuild
 * it. Both can replace the storage, so iterators and spans taken earlier must be fetched again.
 */
#include "nesting/raster/sheet_occupancy.hpp"

#include <algorithm>

namespace brennholt::raster {
namespace {

// Room a slot keeps beyond its row's runs: a few runs and a quarter as many again as it
// holds. The slack keeps the slots from being laid out afresh at every few placements, and
// staying small it keeps the rows close together.
constexpr std::size_t kSlotSlack = 4;

// At least 4 even for an empty row; 10 runs get 10 + 2 + 4 = 16.
std::size_t slot_capacity(std::size_t runs) { return runs + runs / 4 + kSlotSlack; }

}  // namespace

SheetOccupancy::SheetOccupancy(const models::RunRows& blocked, std::int32_t height) {
  slots_.resize(static_cast<std::size_t>(std::max(height, 0)));
  outlines_.resize(slots_.size());
  widening_.resize(slots_.size());
  // Blocked rows beyond the sheet's height are dropped, and a negative height gives no rows.
  const std::size_t given = std::min(blocked.row_count(), slots_.size());
  std::size_t offset = 0;
  for (std::size_t y = 0; y < slots_.size(); ++y) {
    const std::size_t size = y < given ? blocked.row(y).size() : 0;
    slots_[y] = {offset, size, slot_capacity(size)};
    offset += slots_[y].capacity;
  }
  runs_.resize(offset);
  // Rows past the given ones need no measuring, as a default outline already describes an empty
  // row.
  for (std::size_t y = 0; y < given; ++y) {
    const auto row = blocked.row(y);
    std::copy(row.begin(), row.end(), runs_.begin() + static_cast<std::ptrdiff_t>(slots_[y].offset));
    measure(y);
  }
}

void SheetOccupancy::regrow(std::size_t y, std::size_t needed) {
  RowSlot& slot = slots_[y];
  const std::size_t capacity = slot_capacity(needed);
  // The slot about to be left counts too. With 40 places, 12 abandoned and a slot of 9, 21 exceeds
  // 20 and everything is laid out afresh.
  if (abandoned_ + slot.capacity > runs_.size() / 2) {
    lay_out(y, needed);
    return;
  }
  // A slot at least a quarter larger: moves of a growing row cost a constant per run added.
  const std::size_t offset = runs_.size();
  // The resize may move the array, so the iterators below are formed from offsets afterwards. The
  // row's size stays as it was; the caller adds its run.
  runs_.resize(offset + capacity);
  std::copy_n(runs_.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.size,
              runs_.begin() + static_cast<std::ptrdiff_t>(offset));
  abandoned_ += slot.capacity;
  slot.offset = offset;
  slot.capacity = capacity;
}

void SheetOccupancy::lay_out(std::size_t y, std::size_t needed) {
  std::vector<models::Run> runs;
  std::size_t total = 0;
  for (std::size_t r = 0; r < slots_.size(); ++r)
    total += slot_capacity(r == y ? std::max(needed, slots_[r].size) : slots_[r].size);
  // Sized by the same formula as the loop below uses, so the slots fill the new array exactly.
  runs.resize(total);
  std::size_t offset = 0;
  for (std::size_t r = 0; r < slots_.size(); ++r) {
    RowSlot& slot = slots_[r];
    // Read before the slot's offset is overwritten, because it still points into the old array.
    const auto from = runs_.begin() + static_cast<std::ptrdiff_t>(slot.offset);
    std::copy(from, from + static_cast<std::ptrdiff_t>(slot.size), runs.begin() + static_cast<std::ptrdiff_t>(offset));
    slot.offset = offset;
    slot.capacity = slot_capacity(r == y ? std::max(needed, slot.size) : slot.size);
    offset += slot.capacity;
  }
  runs_ = std::move(runs);
  abandoned_ = 0;
}

void SheetOccupancy::occupy(std::size_t y, models::Run run) {
  RowSlot* slot = &slots_[y];
  auto row_begin = runs_.begin() + static_cast<std::ptrdiff_t>(slot->offset);
  auto row_end = row_begin + static_cast<std::ptrdiff_t>(slot->size);
  // First run that ends at or after start − 1 (overlaps or touches from the left).
  auto first = std::partition_point(row_begin, row_end, [&](const models::Run& r) {
    // Widened to 64 bits so that the - 1 cannot overflow. The search relies on the row being
    // sorted and disjoint, which makes the ends ascend as well.
    return static_cast<std::int64_t>(r.end) < static_cast<std::int64_t>(run.start) - 1;
  });
  auto last = first;
  // `run` grows while it swallows its neighbours. In the row 0..2, 5..6, 9..9, adding 3..5 takes
  // in the first two and becomes 0..6; the third starts beyond 7 and stays.
  while (last != row_end && static_cast<std::int64_t>(last->start) <= static_cast<std::int64_t>(run.end) + 1) {
    run.start = std::min(run.start, last->start);
    run.end = std::max(run.end, last->end);
    ++last;
  }
  if (first == last) {
    // Kept as an index, since `regrow` may invalidate `first`.
    const std::ptrdiff_t at = first - row_begin;
    if (slot->size == slot->capacity) {
      regrow(y, slot->size + 1);
      slot = &slots_[y];
      row_begin = runs_.begin() + static_cast<std::ptrdiff_t>(slot->offset);
      row_end = row_begin + static_cast<std::ptrdiff_t>(slot->size);
    }
    // Shifts from the back because source and target overlap; the check above guarantees the one
    // place past the row's end.
    std::move_backward(row_begin + at, row_end, row_end + 1);
    row_begin[at] = run;
    ++slot->size;
  } else {
    *first = run;
    std::move(last, row_end, first + 1);
    // Joining k runs into one shortens the row by k - 1; the places freed remain as room in the
    // slot.
    slot->size -= static_cast<std::size_t>(last - first - 1);
  }
  measure(y);
}

void SheetOccupancy::fill(std::size_t y, models::Run run) {
  RowSlot& slot = slots_[y];
  if (slot.capacity == 0) regrow(y, 1);
  runs_[slots_[y].offset] = run;
  slots_[y].size = 1;
  measure(y);
}

// Must follow every change to a row. The runs 0..1, 4..4, 6..6, 10..12 have gaps of 2, 1 and 3
// pixels: those at 2 and 7 are kept, `widest` is 3 and the tail starts at 13. Old entries past
// `kept` are left in place, as `room_for` reads no further.
void SheetOccupancy::measure(std::size_t y) {
  const std::span<const models::Run> row = this->row(y);
  RowOutline outline;
  WideningGaps& widening = widening_[y];
  if (!row.empty()) {
    outline.first_start = row.front().start;
    outline.tail_start = row.back().end + 1;
    for (std::size_t i = 1; i < row.size(); ++i) {
      const std::int32_t start = row[i - 1].end + 1;
      const std::int32_t width = row[i].start - start;
      if (width <= outline.widest) continue;
      // Updated even when the kept gaps are full, so that `room_for` knows a wider gap exists and
      // can start the search behind the last one kept.
      outline.widest = width;
      if (outline.kept < WideningGaps::kKept) widening.gaps[outline.kept++] = {start, width};
    }
  }
  outlines_[y] = outline;
}

}  // namespace brennholt::raster
