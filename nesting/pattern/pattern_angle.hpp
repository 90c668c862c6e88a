#pragma once
// The relative-angle lattice search. For every relative angle of the request the part is
// turned once (cached per half degree), the relative pair search places the turned copy
// beside the part, the best pairs are joined into two-copy clusters whose lattices the basis
// search finds (the DIRECT search), and the policy keeps the best lattices of each angle and
// across angles. With a gap of two pixels or more, small-gap seeds are refitted at the real
// gap (the FAST continuation) and a deep pass recovers a weak first pass; a ranked pool of
// pairs is answered for free growth.
//
// Every step of one run works on its `AngleSearchContext`: the checked request, the stop
// flag, the event sink, the variant cache and the shared count of searches.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_progress.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using AngleRequest = models::pattern_angle::Request;
using models::PatternPair;

inline constexpr std::string_view kInvalidAngleRequest = "Invalid Pattern angle parameters";
inline constexpr std::string_view kAngleCacheExceeded = "Pattern angle variant cache exceeds limit";
inline constexpr std::string_view kAngleJobLimit = "Pattern angle job limit exceeded";
inline constexpr std::string_view kAngleClusterTooLarge = "Pattern angle cluster exceeds mask limit";
inline constexpr std::uint64_t kAngleCachePixels = 64'000'000;
inline constexpr std::uint64_t kAngleSearchLimit = 100'000;

struct AngleVariant {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> mask;
  double angle = 0;  // a multiple of 0.5 in 0..360
};

struct AngleSearchContext {
  AngleSearchContext(AngleRequest r, const StopFlag& stop_flag, PatternEventSink event_sink)
      : request(std::move(r)), stop(stop_flag), sink(std::move(event_sink)) {}
  AngleRequest request;
  const StopFlag& stop;
  PatternEventSink sink;
  std::unordered_map<std::uint16_t, std::shared_ptr<const AngleVariant>> variants;
  std::uint64_t cached_pixels = 0;
  std::uint64_t searches = 0;  // relative pair and DIRECT searches started
};

struct AngleResult {
  std::vector<nlohmann::json> patterns;
  std::optional<std::vector<PatternPair>> wide;
  bool gap_recovery = false;
  bool gap_continuation = false;
};

// Request and context.
bool angle_request_is_valid(const AngleRequest& request);
// The half-degree key of an angle, 0..720 (359.8 rounds to 360 and keeps key 720).
std::uint16_t angle_variant_key(double degrees);
std::expected<std::shared_ptr<const AngleVariant>, std::string> check_angle_variant_cache(AngleSearchContext& context,
                                                                                         double degrees);
std::expected<std::vector<PatternPair>, std::string> relative_pairs_at_angle(
    AngleSearchContext& context, double degrees, const std::optional<PatternPair>& seed, double radius,
    std::size_t xy_step, std::size_t gap_px, bool loose, std::size_t limit);
void angle_progress_payload(const AngleSearchContext& context, std::string_view phase, double progress);
bool angle_debug_gate(const AngleSearchContext& context, double degrees);
void angle_debug_payload(const AngleSearchContext& context, std::string_view stage, double degrees,
                         nlohmann::json record);

// Debug records of candidates.
nlohmann::json describe_lattice_candidate(const AngleSearchContext& context, const nlohmann::json& candidate);
void send_lattice_debug_record(const AngleSearchContext& context, std::string_view stage, double degrees,
                               const nlohmann::json& candidate, std::optional<double> pair_density,
                               std::string reason);
StepStatus build_pair_candidate(AngleSearchContext& context, std::string_view stage, double degrees,
                                const PatternPair& pair, std::string reason, bool with_contact);

// The DIRECT search: the pair joined into one cluster, its lattice found by the basis search.
// The cluster's basis request (debug off), refused before allocation beyond 4096² or 16,000,000 px.
std::expected<models::pattern_basis::Request, std::string> direct_cluster_request(const AngleRequest& request,
                                                                              const AngleVariant& variant,
                                                                              const PatternPair& pair, bool deep);
std::expected<std::optional<nlohmann::json>, std::string> search_direct_lattice(AngleSearchContext& context,
                                                                               const PatternPair& pair, bool deep);

// Scans of every relative angle.
std::expected<std::vector<nlohmann::json>, std::string> scan_relative_angle_pairs(AngleSearchContext& context,
                                                                                  bool deep);
std::expected<std::vector<PatternPair>, std::string> rank_angle_pairs(AngleSearchContext& context);

// The FAST continuation at a wide gap.
std::expected<std::vector<nlohmann::json>, std::string> continue_gap_fast(AngleSearchContext& context,
                                                                          std::vector<double> angles);

// Pairs as JSON objects and back.
std::vector<nlohmann::json> pairs_to_values(const std::vector<PatternPair>& pairs);
std::expected<std::vector<PatternPair>, std::string> collect_angle_pairs(const std::vector<nlohmann::json>& values);

// Figures of a run beside its result, for the benchmarks.
struct AngleStatistics {
  std::uint64_t searches = 0;       // relative pair and DIRECT searches
  std::uint64_t cached_pixels = 0;  // turned variants built
};

std::expected<AngleResult, std::string> search_pattern_angles(AngleRequest request, const StopFlag& stop,
                                                              const PatternEventSink& sink,
                                                              AngleStatistics* statistics = nullptr);
// {patterns, gapRecovery, gapContinuation, wide}: the reply of `native_pattern_angle`.
std::string angle_result_to_json(const AngleResult& result);

}  // namespace brennholt::pattern
