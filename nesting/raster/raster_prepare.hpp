#pragma once
// Run rows of byte bitmaps, and the preparation of a part raster for nesting: checking its
// rows, filling its enclosed holes, and growing it by the discrete disk of a radius.
//
// The disk of radius r reaches k = ⌊√(r² − dy²)⌋ pixels to each side in row offset dy, so
// radius 1 is the plus-shaped neighbourhood, not the 3 × 3 square.
//
// The gap disk of radius r holds every offset nearer than r + 1: k = ⌊√(r² + 2r − dy²)⌋. Its
// rows reach as far as the disk's (r to each side in row 0, rows −r … r), so the grown raster
// keeps its size. Two parts whose grown and solid footprints do not meet have their pixel
// centres at least r + 1 apart in every direction, as the plain disk keeps them only along
// the rows and columns: on a diagonal its lattice lets centres come within about r, and the
// real outlines, which fill their edge pixels only in part, a part of a pixel closer than the
// gap.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/run_rows.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

using models::Run;
using models::RunRows;

inline constexpr std::uint64_t kMaxRasterSide = 32768;
inline constexpr std::uint64_t kMaxRasterCells = 50'000'000;
inline constexpr std::int64_t kMaxPrepareRadius = 256;
inline constexpr std::uint64_t kMaxDilationWork = 100'000'000;

inline constexpr std::string_view kInvalidPrepareDimensions = "Invalid raster preparation dimensions";
inline constexpr std::string_view kPrepareCellLimit = "Raster preparation cell limit";
inline constexpr std::string_view kInvalidPrepareRuns = "Invalid raster preparation runs";
inline constexpr std::string_view kPrepareWorkLimit = "Raster preparation work limit";

struct PreparedRaster {
  RunRows base;     // h rows of width w: the input, or with its enclosed holes filled
  RunRows dilated;  // h + 2r rows of width w + 2r; base pixel (x, y) lands at (x + r, y + r)
};

// Maximal runs of the non-zero bytes of a w × h bitmap, row after row.
std::expected<RunRows, std::string> bitmap_to_runs(std::span<const std::uint8_t> bitmap, std::uint64_t w,
                                                   std::uint64_t h, const CancelFlag& stop);

// The checks of prepare_part_raster alone, in its order: the cancel flag, the sizes, the cell
// limit, then the runs.
std::expected<void, std::string> check_part_raster(std::uint64_t w, std::uint64_t h, std::int64_t radius,
                                                  const RunRows& rows, const CancelFlag& stop);

enum class GrowthDisk { plain, gap };

// Checks `rows` as a w × h raster; fills its holes unless `keep_holes`; grows the base by the
// disk of `radius`, or by its gap disk. Every output raster is in normal form (runs separated
// by an empty pixel), except the base with holes kept, which is the input as given.
std::expected<PreparedRaster, std::string> prepare_part_raster(std::uint64_t w, std::uint64_t h, std::int64_t radius,
                                                               const RunRows& rows, bool keep_holes,
                                                               const CancelFlag& stop,
                                                               GrowthDisk disk = GrowthDisk::plain);

// Half-widths of the disk (or the gap disk) of `radius` for row offsets −radius … radius
// (index dy + radius).
std::vector<std::int32_t> disk_half_widths(std::int32_t radius, GrowthDisk disk = GrowthDisk::plain);

// Sorts `runs` by start and joins runs that overlap or touch, in place.
void normalize_runs(std::vector<Run>& runs);

}  // namespace brennholt::raster
