// The PRE-FILL engine's checks of its request, made before any placement work.

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "nesting/raster/prefill_engine.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using models::prefill_engine::Part;
using models::prefill_engine::Request;

// Limits each side before w * h is formed, so that product is at most 2^30 and cannot overflow.
// The cell limit is still needed, as two sides of full length would pass it.
constexpr std::uint64_t kMaxSide = 32768;
constexpr std::uint64_t kMaxCells = 50'000'000;
constexpr std::size_t kRowPollPeriod = 64;
constexpr double kMaxUnit = 1.000000000001;
constexpr double kAngleTolerance = 1e-10;

std::string text(std::string_view value) { return std::string(value); }

// Sides reach this product before their range is checked. Staying at the largest value keeps an
// overflow from wrapping round to a small amount of work.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// The pixels of a raster of w × h; `intervals` counts the runs of the whole request.
std::expected<std::uint64_t, std::string> count_prefill_pixels(const RunRows& rows, std::uint64_t w, std::uint64_t h,
                                                               std::uint64_t& intervals, const CancelFlag& stop) {
  // The row count must equal h, because the loop below reads every row up to h.
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || w * h > kMaxCells || rows.row_count() != h)
    return std::unexpected(text(kInvalidPrefillDimensions));
  std::uint64_t pixels = 0;
  for (std::size_t y = 0; y < h; ++y) {
    if (y % kRowPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    // Starting at -1 lets the first run begin in column 0. Later runs must start after the
    // previous end, so touching runs pass and overlapping ones do not.
    std::int64_t previous_end = -1;
    for (const models::Run& run : rows.row(y)) {
      // The counter belongs to the caller and goes on over all rasters of all parts, so the limit
      // holds for the request as a whole.
      if (++intervals > kMaxPrefillRuns || run.start <= previous_end || run.end < 0 ||
          static_cast<std::uint64_t>(run.end) >= w || run.start < 0 || run.end < run.start)
        return std::unexpected(text(kInvalidPrefillIntervals));
      previous_end = run.end;
      // Both ends are inclusive: a run 3–5 adds 3 pixels.
      pixels += static_cast<std::uint64_t>(run.end - run.start) + 1;
    }
  }
  return pixels;
}

// The work passed in is the total up to and including this part, so a request fails at the first
// part that takes it over the limit.
bool valid_part(const Part& part, std::uint64_t work) {
  return part.index < kMaxPrefillIndex && part.rev <= kMaxPrefillRev && std::llabs(part.x) <= kMaxPrefillCoordinate &&
         std::llabs(part.y) <= kMaxPrefillCoordinate && std::isfinite(part.area) && part.area >= 0 &&
         part.area <= kMaxPrefillArea && part.pad <= kMaxPrefillPad && work <= kMaxPrefillCheckWork;
}

// Checks the cheap fields and the total work of a part before any of its rows are read, which
// bounds the time spent on an oversized request.
std::expected<void, std::string> check_parts(const Request& request, const CancelFlag& stop) {
  std::unordered_set<std::uint64_t> seen;
  std::uint64_t work = 0, intervals = 0;
  for (const Part& part : request.parts) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    work = saturating_sum(work, saturating_product(part.w, part.h));
    // The hole and dilated rasters share one size, hence the factor 2. A part of 100 × 80 with 110
    // × 90 around it adds 8000 + 19800 = 27800.
    work = saturating_sum(work, saturating_product(2, saturating_product(part.dw, part.dh)));
    if (!valid_part(part, work) || !seen.insert(part.index).second) return std::unexpected(text(kInvalidPrefillPart));
    auto material = count_prefill_pixels(part.runs, part.w, part.h, intervals, stop);
    if (!material) return std::unexpected(material.error());
    auto holes = count_prefill_pixels(part.hole_runs, part.dw, part.dh, intervals, stop);
    if (!holes) return std::unexpected(holes.error());
    // Only the form of the dilated runs is checked; their pixel count is not compared with
    // anything.
    if (auto dilated = count_prefill_pixels(part.dilated_runs, part.dw, part.dh, intervals, stop); !dilated)
      return std::unexpected(dilated.error());
    // The part's stated counts must match what its runs really cover.
    if (*material != part.count || *holes != part.hole_pixels) return std::unexpected(text(kInvalidPrefillPixelCounts));
  }
  return {};
}

// Follows the parent chain of each part to its end. It must run after check_parts has refused
// duplicate indexes, since emplace would keep just the first part of an index. The map's pointers
// stay valid because the request is not changed.
std::expected<void, std::string> check_memberships(const Request& request, const CancelFlag& stop) {
  std::unordered_map<std::uint64_t, const Part*> by_index;
  for (const Part& part : request.parts) by_index.emplace(part.index, &part);
  for (const Part& part : request.parts) {
    std::unordered_set<std::uint64_t> visited{part.index};
    const Part* current = &part;
    while (current->parent) {
      if (stop_requested(stop)) return std::unexpected(stopped_text());
      const std::uint64_t parent = *current->parent;
      // The set starts with the part itself, so a part that is its own parent fails on the first
      // step, and A → B → A fails on the second.
      if (!visited.insert(parent).second) return std::unexpected(text(kCyclicPrefillMembership));
      const auto found = by_index.find(parent);
      if (found == by_index.end()) return std::unexpected(text(kUnknownPrefillParent));
      current = found->second;
    }
  }
  return {};
}

bool valid_angle(const models::prefill::Angle& a) {
  if (!std::isfinite(a.angle) || !std::isfinite(a.c) || !std::isfinite(a.s) || a.angle < 0 || a.angle >= 360)
    return false;
  if (a.angle != 0 && a.angle != 90 && a.angle != 180 && a.angle != 270) return false;
  static constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
  // The division gives a table index from 0 to 3 only because the four exact angles were tested
  // just before.
  const auto k = static_cast<std::size_t>(a.angle / 90);
  // The tolerance admits rounded values, such as a cosine of about 6e-17 for 90 degrees, but
  // refuses a sine and cosine that belong to another angle.
  return std::fabs(a.c) <= kMaxUnit && std::fabs(a.s) <= kMaxUnit &&
         std::fabs(a.c * a.c + a.s * a.s - 1) <= kAngleTolerance && std::fabs(a.c - kCos[k]) <= kAngleTolerance &&
         std::fabs(a.s - kSin[k]) <= kAngleTolerance;
}

}  // namespace

// Goes from cheap to costly and reports the first failure. An empty list of parts or angles is
// accepted here.
std::expected<void, std::string> check_prefill_request(const Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (request.parts.size() > kMaxPrefillParts || request.angles.size() > kMaxPrefillAngles ||
      !std::isfinite(request.res_mm) || request.res_mm <= 0 || request.res_mm > kMaxPrefillResMm)
    return std::unexpected(text(kInvalidPrefillRequest));
  if (auto checked = check_parts(request, stop); !checked) return checked;
  if (auto checked = check_memberships(request, stop); !checked) return checked;
  // Exact comparison is enough to find repeats, since valid_angle lets just four values through;
  // no more than four angles can pass.
  std::unordered_set<double> seen;
  for (const auto& angle : request.angles)
    if (!valid_angle(angle) || !seen.insert(angle.angle).second) return std::unexpected(text(kPrefillOrthogonalAngles));
  return {};
}

}  // namespace brennholt::raster
