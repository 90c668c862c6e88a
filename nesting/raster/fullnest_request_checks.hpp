#pragma once
// What turns a RARO DODI request into trusted rasters before anything is placed: the raw
// shapes prepared into solid and grown footprints under batch limits, then every size,
// index and run list checked against fixed limits.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "records/fresh_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::uint64_t kMaxBatchRasterBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxBatchFloodCells = 100'000'000;
inline constexpr std::uint64_t kMaxBatchDilationWork = 100'000'000;
inline constexpr std::uint64_t kRowBytes = 24;  // memory counted per row of a run list
inline constexpr std::uint64_t kRunBytes = 8;   // and per run
inline constexpr std::int32_t kMaxSheetSide = 32768;
inline constexpr double kMaxResMm = 1'000'000;
inline constexpr std::int32_t kMaxGapPx = 256;
inline constexpr std::uint64_t kMaxWorkerIndex = 63;
inline constexpr std::size_t kMaxItems = 100'000;
inline constexpr std::size_t kMaxVariants = 720;
inline constexpr std::size_t kMaxShapes = 10'000;
inline constexpr std::int32_t kMaxShapeOffset = 32768;
inline constexpr std::uint64_t kMaxShapeSide = 32768;
inline constexpr std::uint32_t kMaxShapePad = 256;
inline constexpr std::uint64_t kMaxGrownSide = 33280;
inline constexpr std::uint64_t kMaxRequestRuns = 16'000'000;
inline constexpr std::int32_t kMinBlockedColumn = -32768;
inline constexpr std::int32_t kMaxBlockedColumn = 65536;

inline constexpr std::string_view kRasterMemoryLimit = "Raster batch memory limit";
inline constexpr std::string_view kRasterSizeOverflow = "Raster size overflow";
inline constexpr std::string_view kInvalidRawPadding = "Invalid raw raster padding";
inline constexpr std::string_view kFloodCellLimit = "Raster batch flood cell limit";
inline constexpr std::string_view kDilationWorkLimit = "Raster batch dilation work limit";
inline constexpr std::string_view kInvalidLimits = "Invalid RARO DODI limits";
inline constexpr std::string_view kInvalidItem = "Invalid RARO DODI item";
inline constexpr std::string_view kInvalidVariant = "Invalid RARO DODI variant";
inline constexpr std::string_view kInvalidShape = "Invalid RARO DODI shape";
inline constexpr std::string_view kInvalidRuns = "Invalid RARO DODI runs";
inline constexpr std::string_view kInvalidBlockedRows = "Invalid RARO DODI blocked rows";

// Prepares every shape that carries `labSourceRuns` in place; a failure may leave the
// request partly prepared.
std::expected<void, std::string> prepare_fullnest_rasters(models::fullnest_fresh::Request& request,
                                                          const CancelFlag& stop);

// `allow_strip`: a sheet width of 0 (a strip of unlimited width) is accepted.
std::expected<void, std::string> validate_fullnest_request(const models::fullnest_fresh::Request& request,
                                                           bool allow_strip);

}  // namespace brennholt::raster
