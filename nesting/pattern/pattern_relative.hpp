#pragma once
// The relative pair search: where can a second variant of the part (typically turned by a
// relative angle) stand next to the first while keeping the gap, and which of those offsets
// pack the two copies most tightly? It scans a window of offsets (the whole neighbourhood,
// or a local window around a seed), keeps every clear offset whose centre lies in the lower
// half-plane of the first copy's centre, ranks them by how well the two copies fill their
// common box, and answers a short list of good offsets that lie apart from one another.
//
// Strict mode measures each kept pair's outline contact and answers at most 24 pairs, best
// score first; loose mode skips the contact and answers up to `limit` pairs in pre-score
// order.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "records/raster_service_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

inline constexpr std::string_view kInvalidRelativeRequest = "Invalid relative pair parameters";
inline constexpr std::string_view kRelativeScanTooLarge = "Relative pair scan exceeds limit";

inline constexpr std::size_t kStrictPairLimit = 24;

// The request is consumed: its bitmaps are dropped as soon as the masks are built.
std::expected<std::vector<models::PatternPair>, std::string> search_relative_pairs(
    models::pattern_relative::Request request, const StopFlag& stop);

}  // namespace brennholt::pattern
