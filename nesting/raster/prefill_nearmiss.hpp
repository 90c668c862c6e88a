#pragma once
// The PRE-FILL near-miss shortlist: one entry per distinct situation (host, cluster revision,
// base angle and hole window), the best-scoring one of each, best first, at most 80.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxNearMissEntries = 500'000;
inline constexpr std::size_t kNearMissShortlist = 80;
inline constexpr std::string_view kNearMissEntryLimit = "Near-miss candidate limit";
inline constexpr std::string_view kInvalidNearMissEntry = "Invalid near-miss candidate";

// Stop: "RARO DODI stopped".
std::expected<models::prefill_nearmiss::NearMissShortlist, std::string> collect_prefill_near_misses(
    const models::prefill_nearmiss::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
