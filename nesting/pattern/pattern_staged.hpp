#pragma once
// The staged motif search: two-copy clusters made from candidate pairs are repeated along a
// scanned vector into rows of four clusters (PAIR → 4 COPY), the best stretched to rows of
// four clusters (8 COPY) and re-paired at nearby relative angles, then completed by a second
// vector into a two-dimensional tiling (2D TILE) whose lattices are written as records.
//
// A run's context owns the cache of turned variants and two pixel totals; clusters are
// shared by the candidates made from them and freed with the last one.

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
#include "nesting/pattern/pattern_learn.hpp"
#include "nesting/pattern/pattern_progress.hpp"
#include "nesting/pattern/pattern_rotation.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using StagedRequest = models::pattern_staged::Request;

inline constexpr std::string_view kInvalidStagedRequest = "Invalid staged motif parameters";
inline constexpr std::string_view kStagedCacheExceeded = "Staged variant cache exceeds limit";
inline constexpr std::string_view kStagedClusterTooLarge = "Staged cluster exceeds mask limit";
inline constexpr std::string_view kStagedAllocationExceeded = "Staged context allocation exceeds limit";
inline constexpr std::string_view kStagedScanTooLarge = "Staged vector scan exceeds limit";
inline constexpr std::string_view kStagedRepeatScanTooLarge = "Staged repeat scan exceeds limit";
inline constexpr std::string_view kStagedSource = "RELATIVE BASIS2 STAGED";
inline constexpr std::uint64_t kStagedVariantPixels = 64'000'000;
inline constexpr std::uint64_t kStagedClusterPixels = 256'000'000;

struct StagedCopy {
  double cx = 0;
  double cy = 0;
  double angle = 0;
};

struct StagedCluster {
  std::vector<StagedCopy> copies;
  std::int32_t w = 0;
  std::int32_t h = 0;
  PatternMask mask;
};

struct StagedCandidate {
  models::PatternPair pair;
  std::shared_ptr<StagedCluster> cluster;
  Vector vector;
  double growth4 = 0;
  double growth8 = 0;
};

struct StagedContext {
  StagedContext(StagedRequest r, const StopFlag& stop_flag) : request(std::move(r)), stop(stop_flag) {}
  StagedRequest request;
  const StopFlag& stop;
  std::unordered_map<std::uint64_t, std::shared_ptr<const TurnedMask>> variants;
  std::uint64_t variant_pixels = 0;
  std::uint64_t cluster_pixels = 0;
};

bool staged_request_is_valid(const StagedRequest& request);
// floor(2·fold(a) + 0.5) saturated to 64 bits (NaN and negatives 0), modulo 720.
std::uint64_t staged_variant_key(double degrees);
std::expected<std::uint64_t, std::string> check_staged_variant_cache(StagedContext& context, double degrees);
std::expected<std::vector<StagedCandidate>, std::string> scan_staged_vectors(StagedContext& context,
                                                                             const models::PatternPair& pair,
                                                                             std::optional<Vector> hint,
                                                                             std::int32_t radius);
std::expected<std::optional<double>, std::string> staged_row_density(StagedContext& context, StagedCluster& cluster,
                                                                     Vector v, std::int32_t n);
std::expected<std::vector<StagedCandidate>, std::string> pair_staged_variants(StagedContext& context,
                                                                              const StagedCandidate& candidate,
                                                                              double step, double span,
                                                                              double pair_radius,
                                                                              std::int32_t vector_radius);
std::vector<StagedCandidate> rank_staged_candidates(std::vector<StagedCandidate> candidates, std::size_t keep,
                                                    int mode);
std::expected<std::vector<nlohmann::json>, std::string> scan_staged_repeats(StagedContext& context,
                                                                            const StagedCandidate& candidate);

std::expected<std::vector<nlohmann::json>, std::string> run_staged_patterns(StagedRequest request,
                                                                            const StopFlag& stop,
                                                                            const ProgressSink& progress);

}  // namespace brennholt::pattern
