#pragma once
// The pattern pipeline: the one lattice search the workbench's repeating-pattern mode calls
// for a part. It runs lattice learning, the relative-angle search, the staged motif search
// (only when the angle search found nothing), the free growth (when asked) and the policy's
// final ranking, and answers the learned pair vectors, the chosen patterns and the counters.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_progress.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using PipelineRequest = models::pattern_pipeline::Request;

inline constexpr std::string_view kInvalidPipelineLimits = "Invalid Pattern pipeline limits";
inline constexpr std::string_view kPipelineWindowTooLarge = "Pattern pipeline window exceeds limit";
inline constexpr std::string_view kMissingWidePool = "Missing Pattern wide pool";
inline constexpr std::string_view kPipelinePhase = "LATTICE + FREE GROWTH";

struct PipelineResult {
  std::vector<models::pattern::PairVector> pairs;  // the first 12 learned
  std::vector<nlohmann::json> patterns;
  std::uint64_t checks = 0;
  std::uint64_t lattice_tests = 0;
  std::uint64_t raw_pairs = 0;
  std::uint64_t growth_found = 0;
  bool gap_recovery = false;
  bool gap_continuation = false;
};

// floor(growthWindowMm / max(resMm, 0.05) + 0.5), the window of the density measures.
double pipeline_window_px(double growth_window_mm, double res_mm);

std::expected<PipelineResult, std::string> run_pattern_pipeline(PipelineRequest request, const StopFlag& stop,
                                                                const PatternEventSink& sink);
// {pairs, patterns, checks, latticeTests, rawPairs, growthFound, gapRecovery, gapContinuation}.
std::string write_pipeline_result(const PipelineResult& result);

}  // namespace brennholt::pattern
