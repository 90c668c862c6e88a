#pragma once
// The free growth search: starting from one copy of the part, a cluster grows copy by copy,
// each new copy put beside an existing one by one of the given two-copy motifs; the
// clusters that fill their box and a sampled window best are grown on from 16 to 32 copies,
// and the best of those become the cell of a lattice whose two repeat vectors are searched
// around it. A seeded xorshift generator shuffles and draws, so one request always answers
// the same records.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_learn.hpp"
#include "nesting/pattern/pattern_progress.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using GrowthRequest = models::pattern_growth::Request;

inline constexpr std::string_view kInvalidGrowthRequest = "Invalid free growth parameters";
inline constexpr std::string_view kGrowthClusterTooLarge = "Growth cluster exceeds mask limit";
inline constexpr std::string_view kGrowthScanTooLarge = "Growth repeat scan exceeds limit";

struct GrowthVariant {
  std::vector<std::uint8_t> bitmap;
  RunRows runs;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The variant's gap zone (its dilated runs, frame coordinates), made when growth first
  // places the variant.
  std::optional<RunRows> zone;
};

struct GrowthCopy {
  double x = 0;
  double y = 0;
  double angle = 0;
};

struct GrowthPlacement {
  double cx = 0;
  double cy = 0;
  double angle = 0;
};

struct GrowthCluster {
  std::vector<std::uint8_t> bitmap;
  std::vector<GrowthPlacement> placements;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double origin_x = 0;
  double origin_y = 0;
};

struct GrowthWindowMeasure {
  double mean = 0;
  double minimum = 0;
  double score = 0;
  std::uint64_t window_width = 0;
};

struct GrowthBounds {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
};

struct GrowthContext {
  GrowthContext(const GrowthRequest& r, const StopFlag& stop_flag) : request(r), stop(stop_flag) {}
  const GrowthRequest& request;
  const StopFlag& stop;
  std::map<std::size_t, GrowthVariant> variants;
  std::uint64_t work = 0;
  std::uint64_t cached_pixels = 0;
};

// The 32-bit xorshift of the growth: state = seed, or 1 for seed 0; each draw advances the
// state and answers state / 2^32.
class GrowthRandom {
 public:
  explicit GrowthRandom(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 4294967296.0;
  }

 private:
  std::uint32_t state_;
};

// How progress records are written: {phase, progress} for the command, with `type`
// "progress" for the pipeline.
enum class GrowthRecordForm { command, pipeline };

bool growth_request_is_valid(const GrowthRequest& request);
StepStatus check_growth_budget(const GrowthContext& context);
std::expected<std::size_t, std::string> prepare_growth_variants(GrowthContext& context, double angle);
std::expected<GrowthBounds, std::string> growth_copies_bounds(GrowthContext& context,
                                                              const std::vector<GrowthCopy>& copies);
std::expected<GrowthCluster, std::string> build_growth_cluster(GrowthContext& context,
                                                               const std::vector<GrowthCopy>& copies);
// The cluster's mask at the gap radius, as `build_pattern_mask` makes it from the cluster's
// bitmap. The zone of a union of copies is the union of their zones, so each copy stamps
// its variant's zone, dilated once per search, and the work counts the stamped pixels.
std::expected<PatternMask, std::string> build_growth_mask(GrowthContext& context, const std::vector<GrowthCopy>& copies,
                                                          const GrowthCluster& cluster);
std::expected<GrowthWindowMeasure, std::string> measure_growth_windows(GrowthContext& context,
                                                                       const GrowthCluster& cluster);
std::expected<std::vector<nlohmann::json>, std::string> evaluate_growth_lattices(GrowthContext& context,
                                                                                 const GrowthCluster& cluster,
                                                                                 const GrowthWindowMeasure& measure);
std::expected<std::vector<GrowthCopy>, std::string> grow_copy_cluster(
    GrowthContext& context, std::uint32_t seed, std::size_t target,
    const std::vector<models::pattern_growth::Motif>& motifs, const std::vector<GrowthCopy>* start);
// "X,Y,A;…" of the first 12 placements.
std::string growth_signature(const std::vector<GrowthPlacement>& placements);

std::expected<std::vector<nlohmann::json>, std::string> run_free_growth(GrowthRequest request, const StopFlag& stop,
                                                                        const PatternEventSink& sink,
                                                                        GrowthRecordForm form);

}  // namespace brennholt::pattern
