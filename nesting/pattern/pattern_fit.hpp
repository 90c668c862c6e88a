#pragma once
// The phase-grid fit of a lattice on a finite sheet: the lattice {i·v1 + j·v2} with a motif
// of one or more copies (the basis) is shifted by each phase fu·v1 + fv·v2 of a plan (an
// N × N grid, 24 neighbours of a phase to refine, or a given list); the copies that lie
// wholly on the sheet are counted, at most the family's count of them kept, and the best
// phase wins: most copies, then the smallest used width, height and area.
//
// Lengths are in the part raster's pixels; angles in degrees.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using FitRequest = models::pattern_fit::Request;
using FitResult = models::pattern_fit::Result;

inline constexpr std::uint64_t kPhaseSearchWorkLimit = 150'000'000;
inline constexpr std::size_t kMaxFitPlacements = 1'000'000;

inline constexpr std::string_view kMissingPhaseGrid = "Missing Pattern phase grid";
inline constexpr std::string_view kInvalidPhasePlan = "Invalid Pattern phase plan";
inline constexpr std::string_view kInvalidPhaseCenter = "Invalid Pattern phase center";
inline constexpr std::string_view kMissingPhaseCenter = "Missing Pattern phase center";
inline constexpr std::string_view kInvalidFitDimensions = "Invalid Pattern dimensions or limits";
inline constexpr std::string_view kInvalidRefinementBase = "Invalid Pattern refinement base";
inline constexpr std::string_view kInvalidPhase = "Invalid Pattern phase";
inline constexpr std::string_view kInvalidFitVector = "Invalid Pattern vector";
inline constexpr std::string_view kInvalidFitBasis = "Invalid Pattern basis";
inline constexpr std::string_view kInvalidOccupiedBounds = "Invalid Pattern occupied bounds";
inline constexpr std::string_view kPhaseSearchExceeded = "Pattern phase search exceeds work limit";
inline constexpr std::string_view kCapacityExceeded = "Pattern capacity exceeds limit";

std::expected<FitResult, std::string> fit_pattern_phases(FitRequest request, const StopFlag& stop);

// A lattice phase (fu, fv): the shift fu·v1 + fv·v2.
struct FitPhase {
  double fu = 0;
  double fv = 0;
};

// The phases a request asks for: its grid, the 24 neighbours of its centre, or its list.
std::expected<std::vector<FitPhase>, std::string> fit_phase_plan(const FitRequest& request);

// The fit order: more capacity, then more copies kept, then (beyond a millionth) the
// smaller used width, height and area.
bool fit_is_better(std::uint64_t capacity_a, std::uint64_t count_a, double used_w_a, double used_h_a,
                   std::uint64_t capacity_b, std::uint64_t count_b, double used_w_b, double used_h_b);
bool fit_is_better(const FitResult& a, const FitResult& b);

}  // namespace brennholt::pattern
