#pragma once
// The pattern policy: the selection step shared by the pattern searches and the workbench's
// finite-sheet fitting. Given a list of candidate records (JSON objects: lattice patterns,
// relative pairs, fit or frame summaries) and a mode, it answers a JSON array: the
// candidates it keeps, in its own order and without near-duplicates, or a small derived
// answer. Every mode runs after the same request limits and record checks, and all of it
// shares one work counter of 5,000,000 steps per call.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"
#include "nesting/pattern/policy_candidates.hpp"

namespace brennholt::pattern {

using models::pattern_policy::Mode;
using PolicyRequest = models::pattern_policy::Request;

inline constexpr std::size_t kMaxPolicyRecords = 4096;
inline constexpr std::uint64_t kMaxPolicyLimit = 4096;
inline constexpr std::size_t kMaxPolicyAngles = 720;
inline constexpr double kMaxPolicyAngle = 10'000'000;
inline constexpr std::uint64_t kPolicyWorkLimit = 5'000'000;
inline constexpr std::size_t kMaxPolicyDepth = 16;
inline constexpr double kMaxPolicyNumber = 1'000'000'000'000;
inline constexpr std::size_t kMaxPolicyString = 8192;
inline constexpr std::size_t kMaxPolicyArray = 4096;
inline constexpr std::size_t kMaxPolicyObject = 256;

inline constexpr std::string_view kInvalidPolicyLimits = "Invalid Pattern policy limits";
inline constexpr std::string_view kInvalidPolicyRecord = "Invalid Pattern policy record";
inline constexpr std::string_view kPolicyRecordTooDeep = "Pattern policy record too deep";
inline constexpr std::string_view kInvalidPolicyNumber = "Invalid Pattern policy number";
inline constexpr std::string_view kPolicyStringTooLarge = "Pattern policy string too large";
inline constexpr std::string_view kPolicyArrayTooLarge = "Pattern policy array too large";
inline constexpr std::string_view kPolicyRecordTooLarge = "Pattern policy record too large";
inline constexpr std::string_view kPolicyWorkExceeded = "Pattern policy exceeds work limit";

// The state of one policy call: the answer being built, the keys already used, and the
// work counter, which starts at 1.
struct PolicyRun {
  explicit PolicyRun(const StopFlag& stop_flag) : stop(stop_flag) {}
  std::vector<Json> output;
  SeenKeys seen;
  std::uint64_t counter = 1;
  const StopFlag& stop;
};

// One work step: "Pattern stopped" when the stop flag is up, else the work-limit text once
// the counter passes 5,000,000.
StepStatus step_policy_work(std::uint64_t& counter, const StopFlag& stop);

// The recursive check of one value of a record, `depth` levels below the record.
StepStatus check_policy_value(const Json& value, std::size_t depth, std::uint64_t& counter, const StopFlag& stop);

std::expected<std::vector<Json>, std::string> evaluate_pattern_policy(PolicyRequest request, const StopFlag& stop);

}  // namespace brennholt::pattern
