#pragma once
// The three modes of the pattern policy that serve the workbench when it fits learned
// lattices onto one finite sheet: which patterns to try (`finite_portfolio`), which fitted
// candidate wins overall and among those at a multiple of 90 degrees (`fit_winners`), and
// whether the sheet takes the best frame at any angle or the best clean one
// (`frame_choice`).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "nesting/pattern/pattern_policy.hpp"

namespace brennholt::pattern {

inline constexpr std::string_view kInvalidFitSummary = "Invalid Pattern fit summary";
inline constexpr std::string_view kInvalidFrameChoice = "Invalid Pattern frame choice";
inline constexpr double kSmartFrameThreshold = 0.005;

// An angle within a millionth of a degree of a multiple of 90 degrees.
bool is_clean_angle(double degrees);

// True when some record lacks `count`, `capacity`, `usedW`, `usedH`, `density` or `angle`,
// or holds one that is not a finite number.
bool check_fit_summaries(const std::vector<Json>& list);
// True when some record's `slot` is not exactly "any" or "clean".
bool check_frame_choice_slots(const std::vector<Json>& list);
bool fit_summary_is_better(const Json& a, const Json& b);
// usedW × usedH, at least 0, when both are finite; +∞ otherwise.
double fit_used_area(const Json& record);

StepStatus run_finite_portfolio(PolicyRun& run, const std::vector<Json>& list, std::uint64_t limit);
StepStatus run_fit_winners(PolicyRun& run, const std::vector<Json>& list);
StepStatus run_frame_choice(PolicyRun& run, const std::vector<Json>& list);

}  // namespace brennholt::pattern
