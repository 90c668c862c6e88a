#pragma once
// The refit to raw vectors: when a layout is turned by an angle that is not a quarter turn,
// its lattice vectors lose their whole-pixel form ((23, 22) turned by 135° is
// (−31.82, 0.71)). The refit proposes vector pairs near the turned ("raw") ones: the raw
// vectors, their whole-pixel neighbours, their rounded forms and, near an axis, pure axis
// vectors of rounded length; it keeps the pairs whose cell stays within 3.5 % of the raw
// cell and whose copies keep the gap on the real rasters within three lattice steps, and
// answers at most five, best first.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using RefitRequest = models::pattern_refit::Request;
using models::pattern_refit::RefitPair;

inline constexpr std::size_t kMaxRefitCopies = 128;
inline constexpr std::size_t kRefitPairs = 5;
inline constexpr std::size_t kRefitCandidates = 8;

inline constexpr std::string_view kInvalidRefitLimits = "Invalid Pattern refit limits";
inline constexpr std::string_view kInvalidRefitInput = "Invalid Pattern refit input";

struct RefitVector {
  std::string_view label;  // "raw", "grid", "round", "axis-y0" or "axis-x0"
  double x = 0;
  double y = 0;
  double dist = 0;  // from the raw vector
};

// Up to eight candidates for one raw vector, nearest first.
std::vector<RefitVector> refit_candidates(models::StrictPoint raw);

// Appends (x, y) unless it is not finite, shorter than 1, or already in the list.
void add_refit_candidate(std::vector<RefitVector>& list, std::vector<std::pair<double, double>>& seen, double x,
                         double y, std::string_view label, models::StrictPoint raw);

// Consumes the request's variants.
std::expected<std::vector<RefitPair>, std::string> refit_pattern(RefitRequest request, const StopFlag& stop);

}  // namespace brennholt::pattern
