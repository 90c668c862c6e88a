#pragma once
// The search context of one part raster, `PatternMask`, and the offset tests every pattern
// search makes through it: does a second copy at a pixel offset keep the gap from the first
// (memoised), does another raster at an offset keep it, how much of an outline runs along
// the gap zone, is a whole lattice of copies clear, and the shared stop-and-budget check.
//
// Offsets (dx, dy) place the second copy dx columns right of and dy rows below the first.
// The dilated frame is the part grown by the gap radius r on every side; part pixel (x, y)
// is frame pixel (x + r, y + r). Tests walk run rows, one step per row and per run met,
// starting at the row of the last collision found; every step counts against one work
// budget per mask, and the stop flag is polled only when a row step lands the count on a
// multiple of 4096.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "records/run_rows.hpp"
#include "nesting/pattern/detail/offset_memo.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using models::Run;
using models::RunRows;
using models::pattern::Vector;

inline constexpr std::uint64_t kPairSearchWorkLimit = 500'000'000;
inline constexpr std::uint64_t kDilationWorkLimit = 500'000'000;
inline constexpr std::uint64_t kWorkPollPeriod = 4096;

inline constexpr std::string_view kPairSearchWorkExceeded = "Pattern pair search exceeds work limit";
inline constexpr std::string_view kDilationWorkExceeded = "Pattern dilation exceeds work limit";

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PatternMask {
  std::vector<std::uint8_t> dilated;  // dw × dh bytes, 1 inside the gap zone
  RunRows part_runs;                  // h rows, part coordinates
  RunRows dilated_runs;               // dh rows, frame coordinates
  std::vector<PixelPoint> boundary;   // material pixels not enclosed by material on four sides
  detail::OffsetMemo memo;            // offset → the two copies collide
  const StopFlag* stop = nullptr;
  std::uint64_t work = 0;  // test steps of the run, the dilation's included
  std::int32_t collision_row = 0;  // frame row where the last test found a collision; tests start there
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t r = 0;
  std::int32_t dw = 0;
  std::int32_t dh = 0;
};

// The mask of a w × h bitmap (non-zero bytes are material) grown by a disk of radius r.
// The caller checks the sizes: w, h in 1..4096 and r in 0..256 keep dw × dh below 2^31.
std::expected<PatternMask, std::string> build_pattern_mask(std::span<const std::uint8_t> bitmap, std::int32_t w,
                                                           std::int32_t h, std::int32_t r, const StopFlag& stop);

// Finishes a mask whose stop flag, sizes, part runs and dilated bitmap are set: the boundary
// pixels and the dilated runs; the work counter starts at `work`. A search that builds the
// gap zone otherwise than by dilating the whole bitmap finishes its mask here.
void complete_pattern_mask(PatternMask& mask, std::span<const std::uint8_t> bitmap, std::uint64_t work);

// Run rows of a bitmap of `rows` rows of `width` bytes; every row has an entry.
RunRows pattern_mask_to_runs(std::span<const std::uint8_t> bitmap, std::int32_t width, std::int32_t rows);

// "Pattern stopped" when the stop flag is up, else the work-limit text once the budget is spent.
StepStatus check_pair_search_budget(const PatternMask& mask);

// The copy at (dx, dy) touches the gap zone of the copy at the origin. Answers true, without
// remembering it, when a poll finds the stop flag up or the budget spent.
bool pattern_collides_at(PatternMask& mask, std::int32_t dx, std::int32_t dy);

// `pattern_collides_at` for the offsets (first + k·step, dy), k = 0 … count − 1 (step at
// least 1), answered in one pass over the rows and remembered. The element k is 1 when that copy collides.
// Nothing when a poll finds the stop flag up or the budget spent; `check_pair_search_budget`
// then names it.
std::optional<std::vector<std::uint8_t>> pattern_collisions_along(PatternMask& mask, std::int32_t dy,
                                                                  std::int32_t first, std::int32_t step,
                                                                  std::int32_t count);

// The same for any raster in part coordinates placed at (dx, dy); not memoised.
bool pattern_overlap_at(PatternMask& mask, const RunRows& rows, std::int32_t dx, std::int32_t dy);

// Share of the part's boundary pixels, placed at (dx, dy), with a gap-zone pixel among their
// eight neighbours. Counts no work and polls nothing.
double pattern_contact_at(const PatternMask& mask, std::int32_t dx, std::int32_t dy);

// The same share for the caller's points (another variant's boundary), one work step each.
std::expected<double, std::string> pattern_points_contact_at(PatternMask& mask, std::span<const PixelPoint> points,
                                                             std::int32_t dx, std::int32_t dy);

// Every copy i·v1 + j·v2 with |i| ≤ n, |j| ≤ m other than the origin's keeps the gap from it.
// False for a degenerate lattice; offsets beyond the collision reach are not tested.
bool lattice_is_clear(PatternMask& mask, Vector v1, Vector v2, std::int32_t n, std::int32_t m);

}  // namespace brennholt::pattern
