#pragma once
// The PRE-FILL scan: where a rotated cluster variant can sit in a host frame so that every run
// of every member lies on free pixels. Positions come from windows of top-left positions
// sampled with a step. Best mode tests every position and keeps the leftmost, then topmost
// fit; first-fit mode stops at the first fit or when its time budget is spent and reports a
// cursor to resume from. Best-mode answers are kept in one process-wide cache, keyed by the
// request in host-local coordinates, so that a host that has only moved is answered at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxFineStartCursor = 5'000'000;
inline constexpr std::size_t kMaxFineTestOffset = 1'000'000'000;
inline constexpr double kMaxFineBudgetMs = 60'000;
inline constexpr std::size_t kMaxScanSide = 32768;
inline constexpr std::size_t kMaxScanCells = 50'000'000;
inline constexpr std::int64_t kMaxScanCoordinate = 1'000'000'000;
inline constexpr std::int64_t kMaxScanStep = 32768;
inline constexpr std::size_t kMaxScanVariants = 720;
inline constexpr std::size_t kMaxScanRejected = 100'000;
inline constexpr std::size_t kMaxScanMembers = 100'000;
inline constexpr std::size_t kMaxScanRows = 2'000'000;
inline constexpr std::size_t kMaxScanRuns = 2'000'000;
inline constexpr std::int64_t kMaxWindowSpan = 32768;
inline constexpr std::uint64_t kMaxScanCursor = 5'000'000;
inline constexpr std::uint64_t kMaxScanTests = 5'000'000;
inline constexpr std::uint64_t kMaxScanWork = 200'000'000;
inline constexpr std::size_t kScanCacheEntries = 512;
inline constexpr std::size_t kScanCacheBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxScanKeyBytes = 1024 * 1024;

inline constexpr std::string_view kInvalidFineControls = "Invalid fine scan controls";
inline constexpr std::string_view kInvalidScanRequest = "Invalid PRE-FILL scan request";
inline constexpr std::string_view kScanMemberLimit = "PRE-FILL scan member limit";
inline constexpr std::string_view kInvalidScanPart = "Invalid PRE-FILL scan part";
inline constexpr std::string_view kScanRowLimit = "PRE-FILL scan row limit";
inline constexpr std::string_view kScanRunLimit = "PRE-FILL scan run limit";
inline constexpr std::string_view kInvalidScanPartRuns = "Invalid PRE-FILL part runs";
inline constexpr std::string_view kInvalidScanWindow = "Invalid PRE-FILL scan window";
inline constexpr std::string_view kInvalidRejectedPosition = "Invalid PRE-FILL rejected position";
inline constexpr std::string_view kWindowSpanLimit = "PRE-FILL window span limit";
inline constexpr std::string_view kScanCursorLimit = "Fine scan cursor limit";
inline constexpr std::string_view kScanTestLimit = "PRE-FILL position test limit";
inline constexpr std::string_view kScanWorkLimit = "PRE-FILL scan work limit";
inline constexpr std::string_view kScanCacheLock = "PRE-FILL cache lock";

using ScanAnswerList = std::expected<std::vector<models::prefill_scan::ScanResult>, std::string>;

// The JSON texts of a request's bulkiest parts, for a caller that scans many times with the
// same blocked raster or the same variants: the cache key then copies them instead of writing
// them again. Each must be what the record writer makes of its value.
struct ScanKeyTexts {
  const std::string* blocked = nullptr;
  std::vector<const std::string*> variant_parts;  // none, or one per variant
};

// With the cache. Stop: "RARO DODI stopped".
ScanAnswerList scan_prefill_windows(const models::prefill_scan::Request& request, const CancelFlag& stop,
                                    const ScanKeyTexts& known = {});

// The same search without the cache.
ScanAnswerList search_prefill_positions(const models::prefill_scan::Request& request, const CancelFlag& stop);

// The positions along one axis: first-fit in testing order (min, min + step, …, then max,
// then the centre), best mode the same values ascending without repeats.
std::expected<std::vector<std::int64_t>, std::string> prefill_axis_positions(std::int64_t min, std::int64_t max,
                                                                             std::int64_t step, bool first_fit);

}  // namespace brennholt::raster
