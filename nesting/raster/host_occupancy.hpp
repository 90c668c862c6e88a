#pragma once
// Host occupancy: how many of the parts already nested in a host cover each pixel of its
// frame (its dilated raster). PRE-FILL treats a frame pixel as free only where it is a hole
// pixel of the host and its count is 0.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "records/prefill_answer_records.hpp"
#include "records/run_rows.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxOccupancySide = 32768;
inline constexpr std::size_t kMaxOccupancyCells = 50'000'000;
inline constexpr std::size_t kMaxOccupancyPlacements = 10'000;
inline constexpr std::size_t kMaxOccupancyRuns = 2'000'000;
inline constexpr std::string_view kInvalidOccupancyDimensions = "Invalid host occupancy dimensions";
inline constexpr std::string_view kInvalidOccupancyPart = "Invalid occupancy part dimensions";
inline constexpr std::string_view kOccupancyCellLimit = "Occupancy part cell limit";
inline constexpr std::string_view kInvalidOccupancyRuns = "Invalid occupancy runs";
inline constexpr std::string_view kOccupancyRunLimit = "Occupancy run limit";
inline constexpr std::string_view kOccupancyOutputLimit = "Occupancy output run limit";

// A raster placed in the frame, its origin at (x, y), which may lie outside the frame.
struct OccupancyPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::size_t w = 0;
  std::size_t h = 0;
  const models::RunRows* source = nullptr;  // h rows
};

// Per frame row, the maximal runs of equal non-zero count. Everything is checked before the
// count grid is allocated. Stop: "stopped".
std::expected<models::host_occupancy::OccupancyRows, std::string> measure_host_occupancy(
    std::size_t w, std::size_t h, std::span<const OccupancyPlacement> placements, const CancelFlag& stop);

std::expected<models::host_occupancy::OccupancyRows, std::string> measure_host_occupancy(
    const models::host_occupancy::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
