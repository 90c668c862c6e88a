#pragma once
// Fresh RARO DODI requests of the raster benchmarks, built as the workbench builds them for
// the fast estimate: 300 letter-like parts (60 to 140 mm high) on one 2050 × 1525 mm sheet
// at 0.5 mm per pixel with a 2 mm gap, one variant per allowed angle turned by the cluster
// variants service, shapes in the raw form with their holes kept.

#include <cstdint>

#include "records/fresh_records.hpp"

namespace brennholt::bench {

inline constexpr double kSheetResMm = 0.5;
inline constexpr std::int32_t kSheetW = 4100;  // 2050 mm
inline constexpr std::int32_t kSheetH = 3050;  // 1525 mm
inline constexpr std::int32_t kSheetGapPx = 4;  // 2 mm
inline constexpr int kSheetItems = 300;

// `items` letters with one variant per multiple of `angle_step` degrees below 360
// (90: four quarter turns, 45: eight angles, the workbench's default).
models::fullnest_fresh::Request letters_sheet_request(double angle_step, int items = kSheetItems);

// The first `items` letters in quarter turns inside an elliptic offcut filling the sheet,
// with the remnant search.
models::fullnest_fresh::Request letters_container_request(int items);

}  // namespace brennholt::bench
