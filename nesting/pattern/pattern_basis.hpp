#pragma once
// The basis search: for a motif of two copies drawn into one raster, find two lattice
// vectors V1, V2 on which the motif repeats without collision. Repeat vectors come from a
// coarse scan refined around the best of each direction; pairs of them are ranked by the
// density of their cell, checked on a 13 × 13 neighbourhood and two small blocks, and the
// clean ones are probed for the share of a sample window their copies cover. The answer is
// the best probed lattice, or a reason why there is none.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_learn.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using BasisRequest = models::pattern_basis::Request;

inline constexpr std::string_view kInvalidBasisRequest = "Invalid BASIS2 mask or parameters";
inline constexpr std::string_view kBasisScanTooLarge = "BASIS2 vector scan exceeds limit";
inline constexpr std::string_view kBasisProbeWorkExceeded = "BASIS2 density probe exceeds work limit";
inline constexpr std::string_view kNotEnoughRepeatVectors = "not enough repeat vectors";
inline constexpr std::string_view kNoDeterminantCandidates = "no V1/V2 determinant candidates";
inline constexpr std::string_view kCandidatesCollide = "V1/V2 candidates collide in periodic neighborhood";
inline constexpr std::string_view kDirectBasisSource = "ANGLE16 DIRECT BASIS2";

struct RepeatVector {
  double length = 0;
  double angle = 0;    // direction folded into [0, 180)
  double density = 0;  // two motifs in their common box
  std::uint64_t order = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

struct BasisProbe {
  std::array<double, 4> phases{};
  double blended = 0;
  double mean = 0;
  double minimum = 0;
  std::array<double, 2> display_phase{};
  double display_coverage = 0;
};

// The scored lattice of the search, written with its 24 keys in order.
struct BasisCandidate {
  Vector v1;
  Vector v2;
  std::vector<models::pattern_basis::Basis> basis;
  double relative_angle = 0;
  double density = 0;
  double contact = 0;
  double inter = 0;
  double cell_area = 0;
  double micro16 = 0;
  BasisProbe probe;
  double score = 0;
};

struct BasisResult {
  std::optional<BasisCandidate> candidate;
  std::vector<BasisCandidate> previews;
  std::uint64_t repeat_vectors = 0;
  std::string reason;
};

std::expected<BasisResult, std::string> search_pattern_basis(BasisRequest request, const StopFlag& stop);

// Steps of the search, for the tests.
bool basis_request_is_valid(const BasisRequest& request);
std::expected<std::vector<RepeatVector>, std::string> scan_basis2_vectors(const BasisRequest& request,
                                                                          PatternMask& mask);
std::optional<double> basis_block_density(const BasisRequest& request, PatternMask& mask, Vector v1, Vector v2,
                                          std::int32_t a, std::int32_t b);
std::expected<BasisProbe, std::string> probe_pattern_basis(const BasisRequest& request, Vector v1, Vector v2,
                                                           const StopFlag& stop, std::uint64_t& counter);
// Sample step of the probe in pixels (about 4 mm).
std::int64_t basis_sample_step(double res_mm);

// The candidate as a JSON value, a number that is not finite as null.
nlohmann::json basis_candidate_value(const BasisCandidate& candidate);
nlohmann::ordered_json basis_candidate_ordered(const BasisCandidate& candidate);
// {candidate, previews, repeatVectors, reason}: the reply of `native_pattern_basis`.
std::string write_basis_result(const BasisResult& result);

}  // namespace brennholt::pattern
