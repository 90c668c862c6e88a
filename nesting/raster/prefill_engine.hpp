#pragma once
// The PRE-FILL engine: moves small parts and clusters already formed into the holes of larger
// parts of one sheet, with quarter turns only, so that each filled part then travels as one
// locked cluster. Passes visit the hosts in plan order and keep placing the first candidate
// that fits until none does; every placement is verified pixel-exactly against the host's
// holes and everything already in them, and a refused one is rolled back and never offered
// again. The reply lists the placements for the workbench to replay and every part's state.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxPrefillParts = 10'000;
inline constexpr std::size_t kMaxPrefillAngles = 720;
inline constexpr double kMaxPrefillResMm = 1000;
inline constexpr std::uint64_t kMaxPrefillIndex = 9'007'199'254'740'992;  // 2^53, exclusive
inline constexpr std::uint64_t kMaxPrefillRev = 9'007'199'254'730'000;
inline constexpr std::int64_t kMaxPrefillCoordinate = 1'000'000'000;
inline constexpr double kMaxPrefillArea = 1e15;
inline constexpr std::uint64_t kMaxPrefillPad = 32768;
inline constexpr std::uint64_t kMaxPrefillCheckWork = 250'000'000;
inline constexpr std::uint64_t kMaxPrefillRuns = 8'000'000;
inline constexpr std::uint64_t kMaxPrefillCandidatePairs = 50'000'000;
inline constexpr std::size_t kMaxPrefillRejected = 500'000;
inline constexpr std::size_t kMaxPrefillNearMisses = 500'000;
inline constexpr std::size_t kPrefillHoleComponentArea = 6;
inline constexpr std::int64_t kPrefillProgressPeriodMs = 200;

inline constexpr std::string_view kInvalidPrefillRequest = "Invalid Prefill request";
inline constexpr std::string_view kInvalidPrefillPart = "Invalid Prefill part";
inline constexpr std::string_view kInvalidPrefillDimensions = "Invalid Prefill dimensions";
inline constexpr std::string_view kInvalidPrefillIntervals = "Invalid Prefill intervals";
inline constexpr std::string_view kInvalidPrefillPixelCounts = "Invalid Prefill pixel counts";
inline constexpr std::string_view kCyclicPrefillMembership = "Cyclic Prefill membership";
inline constexpr std::string_view kUnknownPrefillParent = "Unknown Prefill parent";
inline constexpr std::string_view kPrefillOrthogonalAngles = "Prefill engine requires orthogonal angles";
inline constexpr std::string_view kPrefillCandidateWorkLimit = "Prefill candidate work limit";
inline constexpr std::string_view kPrefillRejectedLimit = "Prefill rejected position limit";
inline constexpr std::string_view kPrefillNearMissLimit = "PRE-FILL near-miss candidate limit";
inline constexpr std::string_view kPrefillOccupancyXOverflow = "Prefill occupancy x overflow";
inline constexpr std::string_view kPrefillOccupancyYOverflow = "Prefill occupancy y overflow";

// The progress of a run: pass number, placements so far, position tests so far.
struct PrefillProgress {
  std::uint64_t pass = 0;
  std::uint64_t formed = 0;
  std::uint64_t position_tests = 0;
};
using PrefillProgressSink = std::function<void(const PrefillProgress&)>;

// Progress at most every 200 ms, and once at the end. Stop: "RARO DODI stopped".
std::expected<models::prefill_engine::Reply, std::string> run_prefill_engine(models::prefill_engine::Request request,
                                                                             const CancelFlag& stop,
                                                                             const PrefillProgressSink& progress);

// The checks made before any placement work: sizes, identities, pixel counts, memberships
// and the orthogonal angles.
std::expected<void, std::string> check_prefill_request(const models::prefill_engine::Request& request,
                                                       const CancelFlag& stop);

}  // namespace brennholt::raster
