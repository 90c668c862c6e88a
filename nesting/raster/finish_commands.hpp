#pragma once
// The two native steps of the Finish post-pass. `build_finish_obstacles` turns the fixed roots
// of a finished layout into the blocked runs of the packing box: each root's raster grown by the
// gap, clipped to the box, the runs of every row merged. `choose_finish_candidate` scores the
// candidate plans of the repack by a direction ("left": area-weighted mean distance of the
// centres from the left edge; "down": from the lower edge; "area": the bounding rectangle's
// area) and answers the best one, lowest score first, then the smaller right and lower extent.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "records/finish_records.hpp"
#include "records/fresh_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::uint64_t kMaxFinishBoxSide = 32768;
inline constexpr std::int32_t kMaxFinishGapPx = 256;
inline constexpr std::size_t kMaxFinishShapes = 100'000;
inline constexpr std::int64_t kMaxFinishShapeOffset = 10'000'000;
inline constexpr std::uint64_t kMaxFinishGrownCells = 100'000'000;
inline constexpr std::uint64_t kMaxFinishIntervals = 16'000'000;
inline constexpr std::string_view kInvalidFinishLimits = "Invalid Finish obstacle limits";
inline constexpr std::string_view kInvalidFinishShape = "Invalid Finish obstacle shape";
inline constexpr std::string_view kFinishCellLimit = "Finish obstacle raster cell limit";
inline constexpr std::string_view kFinishIntervalLimit = "Finish obstacle interval limit";

inline constexpr std::size_t kMaxFinishCandidates = 10'000;
inline constexpr std::uint64_t kMaxFinishPlacements = 1'000'000;
inline constexpr std::size_t kFinishPollPeriod = 1024;
inline constexpr std::string_view kInvalidFinishPolicy = "Invalid Finish policy request";
inline constexpr std::string_view kInvalidFinishCandidate = "Invalid Finish candidate size";
inline constexpr std::string_view kInvalidFinishPlacement = "Invalid Finish placement";
inline constexpr std::string_view kFinishMetricOverflow = "Finish metric overflow";

std::expected<models::finish_obstacles::FinishObstacles, std::string> build_finish_obstacles(
    const models::finish_obstacles::Request& request, const CancelFlag& stop);

std::expected<models::finish_policy::Choice, std::string> choose_finish_candidate(
    const models::finish_policy::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
