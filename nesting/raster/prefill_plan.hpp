#pragma once
// The PRE-FILL plan: from summary numbers alone, which hosts a pass visits and in which order
// (fewest hole pixels first), and, for one host, which candidate clusters can fit its holes
// and in which order they are tried (largest first).

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxPlanRecords = 100'000;
inline constexpr std::string_view kPlanHostLimit = "PRE-FILL host limit";
inline constexpr std::string_view kInvalidPlanHost = "Invalid PRE-FILL host";
inline constexpr std::string_view kInvalidPlanCandidates = "Invalid PRE-FILL candidates";
inline constexpr std::string_view kInvalidPlanCandidate = "Invalid PRE-FILL candidate";

// Stop: "RARO DODI stopped".
std::expected<models::prefill_plan::PrefillPlan, std::string> plan_prefill(const models::prefill_plan::Request& request,
                                                                           const CancelFlag& stop);

}  // namespace brennholt::raster
