#pragma once
// What the raster sheet stages (compaction and refit) share: the preparation of a part's
// raster variants from the raw rasters the page sends, their check, the work budget that
// carries the stop flag, and the pair test: does another copy's solid raster meet a moving
// copy's gap-grown raster?
//
// A copy with centre (cx, cy) on variant v has its box's top-left corner at
// (cx − v.w/2, cy − v.h/2); its solid origin is that corner plus (v.x, v.y), and its
// dilated origin lies v.pad pixels left of and above the solid origin.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using models::Run;
using models::RunRows;
using models::pattern::Variant;
using models::pattern_compact::Item;

inline constexpr std::uint64_t kRasterWorkLimit = 500'000'000;
inline constexpr std::uint64_t kMaxRasterBatchCells = 100'000'000;
inline constexpr std::uint64_t kMaxVariantRuns = 16'000'000;

inline constexpr std::string_view kRasterWorkExceeded = "Pattern raster search exceeds work limit";
inline constexpr std::string_view kInvalidRawRaster = "Invalid raw Pattern raster";
inline constexpr std::string_view kRasterSizeOverflow = "Pattern raster size overflow";
inline constexpr std::string_view kRasterBatchCellLimit = "Pattern raster batch cell limit";
inline constexpr std::string_view kInvalidRaster = "Invalid Pattern raster";
inline constexpr std::string_view kInvalidRasterRuns = "Invalid Pattern raster runs";
inline constexpr std::string_view kRasterExceedsLimit = "Pattern raster exceeds limit";

// The steps of one command run, counted from 1 against one limit.
struct PatternRasterBudget {
  explicit PatternRasterBudget(const StopFlag& stop_flag) : stop(&stop_flag) {}
  std::uint64_t steps = 1;
  const StopFlag* stop;
};

// One step: "Pattern stopped" when the stop flag is up, else the work-limit text once the
// count passes 500,000,000.
StepStatus pattern_raster_work_step(PatternRasterBudget& budget);

// Makes the solid and dilated rasters of every variant that carries a raw raster (holes
// kept, grown by the variant's pad).
StepStatus prepare_pattern_rasters(std::vector<Variant>& variants, const StopFlag& stop);

// Checks every variant's numbers and runs.
StepStatus check_pattern_variants(const std::vector<Variant>& variants, PatternRasterBudget& budget);

// Whether b's solid pixels meet a's dilated pixels with a moved `shift` pixels to the left.
// Both items' variants must exist.
std::expected<bool, std::string> pattern_pair_collides(const Item& a, const Item& b, double shift,
                                                       const std::vector<Variant>& variants,
                                                       PatternRasterBudget& budget);

// A whole number of pixels: floor(value + 0.5), saturated to 64 bits, not-a-number as 0.
std::int64_t saturated_round(double value);

}  // namespace brennholt::pattern
