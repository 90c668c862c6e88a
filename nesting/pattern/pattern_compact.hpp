#pragma once
// Raster compaction of a finished pattern layout: the placed copies are grouped into
// horizontal rows, each row slides left as one rigid group, one whole pixel at a time, for
// as long as none of its copies meets the gap-grown raster of another copy and none of its
// solid pixels passes the left edge; then the whole layout moves left until its leftmost
// solid pixel lies on the edge. Two passes over the rows, the most indented first.

#include <expected>
#include <string>
#include <string_view>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using CompactRequest = models::pattern_compact::Request;
using CompactResult = models::pattern_compact::CompactionResult;

inline constexpr std::size_t kMaxCompactItems = 100'000;
inline constexpr std::size_t kMaxCompactVariants = 720;

inline constexpr std::string_view kInvalidCompactLimits = "Invalid Pattern compaction limits";
inline constexpr std::string_view kInvalidPlacement = "Invalid Pattern placement";
inline constexpr std::string_view kInvalidSolidBounds = "Invalid Pattern solid bounds";

// Figures of a run beside its result, for the benchmarks.
struct CompactStatistics {
  std::uint64_t work_steps = 0;
  std::size_t rows = 0;
};

// Owns the request; its items come back moved as the result's `placed`.
std::expected<CompactResult, std::string> compact_pattern_layout(CompactRequest request, const StopFlag& stop,
                                                                 CompactStatistics* statistics = nullptr);

}  // namespace brennholt::pattern
