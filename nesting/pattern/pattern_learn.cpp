#include "nesting/pattern/pattern_learn.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brennholt::pattern {
namespace {

bool budget_spent(const PatternMask& mask, std::uint64_t counter) {
  return stop_requested(*mask.stop) || counter > kPairSearchWorkLimit;
}

// Adds `rows` row steps, polling at every multiple of the poll period the count passes, as
// if the rows were stepped one by one. True when a poll ends the test; the count then
// stops at the multiple that was polled.
bool step_rows(PatternMask& mask, std::uint64_t rows) {
  const std::uint64_t after = mask.work + rows;
  for (std::uint64_t next = (mask.work / kWorkPollPeriod + 1) * kWorkPollPeriod; next <= after;
       next += kWorkPollPeriod) {
    if (budget_spent(mask, next)) {
      mask.work = next;
      return true;
    }
  }
  mask.work = after;
  return false;
}

enum class Walk { clear, collides, ended };

// Walks the rows of a raster placed at (dx, dy) against the dilated rows. Each part row is
// one work step. One comparison of the row's extent with the frame row's (one step) ends a
// row that lies wholly beside the gap zone, as rows of wide clusters shifted by most of
// their width often do. Otherwise one walk goes along the dilated runs of the frame row
// from the left and takes the part runs in turn: a dilated run that ends before the part
// run starts is passed (one step); the first one that reaches past its start is compared
// with it (one step) and either overlaps it (a collision) or lies wholly to its right, and
// the walk goes on there with the next part run. The budget counts these steps as they are
// made, so a test costs about one step per row and run, however many runs a row holds.
//
// The rows that meet the frame are taken in turn from the one that meets the frame row of
// the mask's last collision, wrapping round to the first. Scans test neighbouring offsets
// one after the other, and a copy shifted a little further usually still meets the zone
// where the last one did, so a collision is found within a few rows instead of after every
// clear row above it. The answer does not depend on the order; a clear test still walks
// every row. Rows beyond the frame cannot collide; a clear test counts them last.
Walk walk_rows(PatternMask& mask, const RunRows& rows, std::int32_t dx, std::int32_t dy) {
  const std::int64_t row_count = static_cast<std::int64_t>(rows.row_count());
  const std::int64_t shift = static_cast<std::int64_t>(dy) + mask.r;
  const std::int64_t first = std::clamp<std::int64_t>(-shift, 0, row_count);
  const std::int64_t last = std::clamp<std::int64_t>(mask.dh - shift, first, row_count);
  const std::int64_t start =
      last > first ? std::clamp<std::int64_t>(static_cast<std::int64_t>(mask.collision_row) - shift, first, last - 1)
                   : first;
  const std::int64_t column_shift = static_cast<std::int64_t>(dx) + mask.r;
  // The count lives in a register through the walk and goes back to the mask on every exit.
  std::uint64_t work = mask.work;
  const auto leave = [&](Walk walk) {
    mask.work = work;
    return walk;
  };
  for (std::int64_t y = start, taken = first; taken < last; ++taken, y = y + 1 == last ? first : y + 1) {
    if (++work % kWorkPollPeriod == 0 && budget_spent(mask, work)) return leave(Walk::ended);
    const std::span<const Run> part = rows.row(static_cast<std::size_t>(y));
    const std::span<const Run> frame = mask.dilated_runs.row(static_cast<std::size_t>(y + shift));
    if (part.empty() || frame.empty()) continue;
    ++work;
    if (part.front().start + column_shift > frame.back().end || part.back().end + column_shift < frame.front().start)
      continue;
    const std::size_t n = frame.size();
    std::size_t j = 0;
    for (const Run& run : part) {
      const std::int64_t start_column = run.start + column_shift;
      const std::size_t passed_from = j;
      while (j < n && frame[j].end < start_column) ++j;
      work += j - passed_from;
      if (j == n) break;  // no dilated run left that the rest of the row could meet
      ++work;
      if (frame[j].start <= run.end + column_shift) {
        mask.collision_row = static_cast<std::int32_t>(y + shift);
        return leave(Walk::collides);
      }
    }
  }
  mask.work = work;
  if (step_rows(mask, static_cast<std::uint64_t>(first + row_count - last))) return Walk::ended;
  return Walk::clear;
}

// One of the eight neighbours of frame pixel (x, y) lies in the frame and in the gap zone.
bool touches_gap_zone(const PatternMask& mask, std::int64_t x, std::int64_t y) {
  for (std::int64_t ny = y - 1; ny <= y + 1; ++ny) {
    if (ny < 0 || ny >= mask.dh) continue;
    for (std::int64_t nx = x - 1; nx <= x + 1; ++nx) {
      if ((nx == x && ny == y) || nx < 0 || nx >= mask.dw) continue;
      if (mask.dilated[static_cast<std::size_t>(ny * mask.dw + nx)]) return true;
    }
  }
  return false;
}

std::vector<std::int32_t> disk_half_widths(std::int32_t r) {
  std::vector<std::int32_t> widths;
  for (std::int32_t dy = -r; dy <= r; ++dy)
    widths.push_back(static_cast<std::int32_t>(
        std::floor(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy))));
  return widths;
}

}  // namespace

RunRows pattern_mask_to_runs(std::span<const std::uint8_t> bitmap, std::int32_t width, std::int32_t rows) {
  RunRows runs;
  for (std::int32_t y = 0; y < rows; ++y) {
    runs.begin_row();
    const std::uint8_t* row = bitmap.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const std::int32_t start = x;
      while (x < width && row[x]) ++x;
      runs.add_run() = Run{start, x - 1};
    }
  }
  return runs;
}

std::expected<PatternMask, std::string> build_pattern_mask(std::span<const std::uint8_t> bitmap, std::int32_t w,
                                                           std::int32_t h, std::int32_t r, const StopFlag& stop) {
  PatternMask mask;
  mask.stop = &stop;
  mask.w = w;
  mask.h = h;
  mask.r = r;
  mask.dw = w + 2 * r;
  mask.dh = h + 2 * r;
  if (stop_requested(stop)) return fail(kPatternStopped);
  mask.part_runs = pattern_mask_to_runs(bitmap, w, h);

  // Part rows are the padded frame's rows r .. r + h − 1, shifted right by r.
  const std::vector<std::int32_t> half_widths = disk_half_widths(r);
  const auto dw = static_cast<std::size_t>(mask.dw);
  mask.dilated.assign(dw * static_cast<std::size_t>(mask.dh), 0);
  std::uint64_t work = 0;
  for (std::int32_t i = 0; i < mask.dh; ++i) {
    if (stop_requested(stop)) return fail(kPatternStopped);
    if (i < r || i >= r + h) continue;
    for (const Run& run : mask.part_runs.row(static_cast<std::size_t>(i - r))) {
      for (std::int32_t dy = -r; dy <= r; ++dy) {
        const std::int32_t t = i + dy;
        if (t < 0 || t >= mask.dh) continue;
        const std::int32_t reach = half_widths[static_cast<std::size_t>(dy + r)];
        const std::int32_t from = std::max(run.start + r - reach, 0);
        const std::int32_t to = std::min(run.end + r + reach, mask.dw - 1);
        work += static_cast<std::uint64_t>(to - from + 1);
        if (work > kDilationWorkLimit) return fail(kDilationWorkExceeded);
        if (stop_requested(stop)) return fail(kPatternStopped);
        std::memset(mask.dilated.data() + static_cast<std::size_t>(t) * dw + static_cast<std::size_t>(from), 1,
                    static_cast<std::size_t>(to - from + 1));
      }
    }
  }

  complete_pattern_mask(mask, bitmap, work);
  return mask;
}

void complete_pattern_mask(PatternMask& mask, std::span<const std::uint8_t> bitmap, std::uint64_t work) {
  const std::int32_t w = mask.w, h = mask.h;
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return bitmap[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != 0;
  };
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      if (!at(x, y)) continue;
      const bool interior = x > 0 && x < w - 1 && y > 0 && y < h - 1 && at(x - 1, y) && at(x + 1, y) &&
                            at(x, y - 1) && at(x, y + 1);
      if (!interior) mask.boundary.push_back({x, y});
    }
  mask.dilated_runs = pattern_mask_to_runs(mask.dilated, mask.dw, mask.dh);
  mask.work = work;
}

StepStatus check_pair_search_budget(const PatternMask& mask) {
  if (stop_requested(*mask.stop)) return fail(kPatternStopped);
  if (mask.work > kPairSearchWorkLimit) return fail(kPairSearchWorkExceeded);
  return {};
}

bool pattern_collides_at(PatternMask& mask, std::int32_t dx, std::int32_t dy) {
  if (const std::optional<bool> known = mask.memo.find(dx, dy)) return *known;
  const Walk walk = walk_rows(mask, mask.part_runs, dx, dy);
  if (walk == Walk::ended) return true;
  mask.memo.store(dx, dy, walk == Walk::collides);
  return walk == Walk::collides;
}

// A part run (s, e) and a dilated run (S, E) of its frame row meet exactly when the copy's
// shift dx lies in [S − r − e, E − r − s]. So one pass over the part rows marks, for every
// pair of runs, the offsets of the line inside that interval, and an offset collides when
// some pair marked it: the answers of separate tests, each part row stepped once for the
// whole line instead of once per offset. Each part row is one step and each pair of runs
// looked at is one; dilated runs left of the line for one part run are left of it for the
// runs after it as well, so the walk along them only moves on.
std::optional<std::vector<std::uint8_t>> pattern_collisions_along(PatternMask& mask, std::int32_t dy,
                                                                  std::int32_t first, std::int32_t step,
                                                                  std::int32_t count) {
  std::vector<std::uint8_t> collides(static_cast<std::size_t>(std::max(count, 0)), 0);
  if (count <= 0) return collides;
  const std::int64_t lo = first;
  const std::int64_t hi = lo + static_cast<std::int64_t>(count - 1) * step;
  std::vector<std::int32_t> marks(static_cast<std::size_t>(count) + 1, 0);  // difference array
  const std::int64_t shift = static_cast<std::int64_t>(dy) + mask.r;
  std::uint64_t work = mask.work;
  for (std::int64_t y = 0; y < mask.h; ++y) {
    if (++work % kWorkPollPeriod == 0 && budget_spent(mask, work)) {
      mask.work = work;
      return std::nullopt;
    }
    const std::int64_t frame_y = y + shift;
    if (frame_y < 0 || frame_y >= mask.dh) continue;
    const std::span<const Run> frame = mask.dilated_runs.row(static_cast<std::size_t>(frame_y));
    const std::size_t n = frame.size();
    std::size_t j = 0;
    for (const Run& run : mask.part_runs.row(static_cast<std::size_t>(y))) {
      const std::int64_t s = static_cast<std::int64_t>(run.start) + mask.r;
      const std::int64_t e = static_cast<std::int64_t>(run.end) + mask.r;
      const std::size_t passed_from = j;
      while (j < n && frame[j].end - s < lo) ++j;
      work += j - passed_from;
      for (std::size_t k = j; k < n; ++k) {
        ++work;
        const std::int64_t from = std::max<std::int64_t>(frame[k].start - e, lo);
        if (from > hi) break;
        const std::int64_t to = std::min<std::int64_t>(frame[k].end - s, hi);
        const std::int64_t first_mark = (from - lo + step - 1) / step, last_mark = (to - lo) / step;
        if (first_mark > last_mark) continue;
        ++marks[static_cast<std::size_t>(first_mark)];
        --marks[static_cast<std::size_t>(last_mark) + 1];
      }
    }
  }
  mask.work = work;
  std::int32_t covered = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    covered += marks[static_cast<std::size_t>(k)];
    collides[static_cast<std::size_t>(k)] = covered > 0;
    mask.memo.store(static_cast<std::int32_t>(lo + static_cast<std::int64_t>(k) * step), dy, covered > 0);
  }
  return collides;
}

bool pattern_overlap_at(PatternMask& mask, const RunRows& rows, std::int32_t dx, std::int32_t dy) {
  return walk_rows(mask, rows, dx, dy) != Walk::clear;
}

double pattern_contact_at(const PatternMask& mask, std::int32_t dx, std::int32_t dy) {
  if (mask.boundary.empty()) return 0;
  std::size_t touching = 0;
  for (const PixelPoint& p : mask.boundary)
    if (touches_gap_zone(mask, static_cast<std::int64_t>(p.x) + dx + mask.r,
                         static_cast<std::int64_t>(p.y) + dy + mask.r))
      ++touching;
  return static_cast<double>(touching) / static_cast<double>(mask.boundary.size());
}

std::expected<double, std::string> pattern_points_contact_at(PatternMask& mask, std::span<const PixelPoint> points,
                                                             std::int32_t dx, std::int32_t dy) {
  if (points.empty()) return 0.0;
  std::size_t touching = 0;
  for (const PixelPoint& p : points) {
    if (stop_requested(*mask.stop)) return fail(kPatternStopped);
    if (++mask.work > kPairSearchWorkLimit) return fail(kPairSearchWorkExceeded);
    if (touches_gap_zone(mask, static_cast<std::int64_t>(p.x) + dx + mask.r,
                         static_cast<std::int64_t>(p.y) + dy + mask.r))
      ++touching;
  }
  return static_cast<double>(touching) / static_cast<double>(points.size());
}

bool lattice_is_clear(PatternMask& mask, Vector v1, Vector v2, std::int32_t n, std::int32_t m) {
  // Offsets are formed in 32-bit arithmetic, wrapping as the lattice's own sums would.
  const auto wrap = [](std::int64_t i, std::int32_t a, std::int64_t j, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(a) +
                                     static_cast<std::uint32_t>(j) * static_cast<std::uint32_t>(b));
  };
  const std::int64_t reach_x = static_cast<std::int64_t>(mask.w) + 2 * mask.r + 2;
  const std::int64_t reach_y = static_cast<std::int64_t>(mask.h) + 2 * mask.r + 2;
  for (std::int64_t i = -static_cast<std::int64_t>(n); i <= n; ++i)
    for (std::int64_t j = -static_cast<std::int64_t>(m); j <= m; ++j) {
      if (i == 0 && j == 0) continue;
      const std::int32_t ox = wrap(i, v1.dx, j, v2.dx);
      const std::int32_t oy = wrap(i, v1.dy, j, v2.dy);
      if (ox == 0 && oy == 0) return false;
      if (std::abs(static_cast<std::int64_t>(ox)) <= reach_x && std::abs(static_cast<std::int64_t>(oy)) <= reach_y &&
          pattern_collides_at(mask, ox, oy))
        return false;
    }
  return true;
}

}  // namespace brennholt::pattern
