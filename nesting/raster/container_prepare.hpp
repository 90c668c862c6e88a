#pragma once
// The raster of an irregular container as the nesting runs need it: the allowed cells
// shrunk by an edge margin (an erosion by the gap disk in which everything outside the
// raster counts as forbidden), their complement, and the number of allowed cells.
// A preparation is not cancelled: it runs to its answer or to one of its limits.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/raster_mask_records.hpp"

namespace brennholt::raster {

inline constexpr std::uint64_t kMaxContainerSide = 32768;
inline constexpr std::uint64_t kMaxContainerCells = 50'000'000;
inline constexpr std::int32_t kMaxContainerRadius = 32768;
inline constexpr std::size_t kMaxContainerRuns = 16'000'000;
inline constexpr std::uint64_t kMaxContainerWork = 100'000'000;

inline constexpr std::string_view kInvalidContainerLimits = "Invalid container raster limits";
inline constexpr std::string_view kInvalidContainerRuns = "Invalid container raster runs";
inline constexpr std::string_view kContainerWorkLimit = "Container raster work limit";
inline constexpr std::string_view kContainerOutputRunLimit = "Container output run limit";

std::expected<models::ContainerRaster, std::string> prepare_container_raster(
    const models::ContainerPrepareRequest& request);

// The complement of one row's runs (sorted, disjoint) within columns 0 … w − 1; runs that
// touch leave no gap between them.
std::vector<models::Run> container_row_runs(std::span<const models::Run> row, std::int32_t w);

}  // namespace brennholt::raster
