#pragma once
// The geometric core of RARO DODI: the best free position of one item (any of its
// variants) on the sheet under the run's objective, and the recording of a placed variant
// in the sheet occupancy.
//
// Sheet pixels: x to the right, y downwards. A variant at (x, y) has its box's top-left
// corner there; a new variant fits where its solid footprint meets no occupied pixel, and a
// placed one leaves its grown footprint in the occupancy, so parts keep the gap apart.

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "records/fresh_plan_records.hpp"
#include "nesting/raster/fullnest_budget.hpp"
#include "nesting/raster/sheet_occupancy.hpp"
#include "nesting/raster/variant_footprint.hpp"

namespace brennholt::raster {

using models::fullnest_fresh::Placement;

inline constexpr std::int32_t kNoBound = std::numeric_limits<std::int32_t>::max();

struct PlacementCandidate {
  double score = 0;                 // lower is better
  std::uint64_t variant_index = 0;  // position in the item's variant list
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t frontier = 0;  // the used width the layout would have after this placement
};

// What a row scan may use besides the occupancy.
struct ScanBounds {
  std::int32_t x_reference = 0;       // b: the frontier so far
  std::int32_t x_max = kNoBound;      // c: bound on x
  std::int32_t right_max = kNoBound;  // d: bound on x + w
  std::int32_t used_height = 0;       // e: objective `area` only
};

using ScanAnswer = std::expected<std::optional<PlacementCandidate>, std::string>;

// One row: the leftmost free x of the variant in row y, scored. Adds one test.
ScanAnswer scan_fullnest_row(FullNestBudget& budget, const VariantFootprint& variant, std::uint64_t variant_position,
                             std::int32_t y, const SheetOccupancy& occupancy, const ScanBounds& bounds);

// The best position of the item over all its variants, or nothing when none fits.
// `x_reference` is b, `x_max` bounds x (c) and `right_max` bounds x + w (d).
ScanAnswer place_fullnest_items(FullNestBudget& budget, const ItemFootprints& item,
                                std::span<const Placement> placements, const SheetOccupancy& occupancy,
                                std::int32_t x_reference, std::int32_t x_max = kNoBound,
                                std::int32_t right_max = kNoBound);

// Records the variant's grown footprint at (x, y); rows off the sheet are skipped.
std::expected<void, std::string> commit_fullnest_placement(FullNestBudget& budget, const VariantFootprint& variant,
                                                           std::int32_t x, std::int32_t y, SheetOccupancy& occupancy);

// Whether A's solid footprint at (xa, ya) meets B's grown footprint at (xb, yb).
std::expected<bool, std::string> variants_overlap(FullNestBudget& budget, const VariantFootprint& a, std::int32_t xa,
                                                  std::int32_t ya, const VariantFootprint& b, std::int32_t xb,
                                                  std::int32_t yb);

// Row steps of a scan at `res_mm` millimetres per pixel.
struct ScanSteps {
  std::int32_t fine = 1;        // one millimetre
  std::int32_t coarse_min = 0;  // four millimetres
  std::int32_t window = 2;      // refinement reach, twenty millimetres
};
ScanSteps scan_steps(double res_mm);

}  // namespace brennholt::raster
