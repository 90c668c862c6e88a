#pragma once
// Lattice learning: finds, for one part raster, the two-vector lattices {i·v1 + j·v2} on
// which copies keep the gap, ranked by how densely they pack. A pair scan tests every
// offset of a second copy around the first and keeps the best clear ones; candidate
// lattices combine them pair with pair, pair with a row step, pair with a column step, and
// one plain grid; each is checked on a 7 × 7 block of copies, duplicates go, and the
// survivors are checked and scored on three large tiles of 27 to 35 copies.
//
// One `PatternMask` serves the whole run, so its memo answers offsets met again and its
// budget bounds every phase.

#include <expected>
#include <string>
#include <string_view>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_progress.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

inline constexpr std::string_view kInvalidLearnRequest = "Invalid Pattern learning mask or limits";
inline constexpr std::string_view kEmptyPatternMask = "Empty Pattern mask";
inline constexpr std::string_view kPairScanTooLarge = "Pattern pair scan exceeds size limit";

inline constexpr std::string_view kPairScanPhase = "PAIR SCAN";
inline constexpr std::string_view kLargeTilePhase = "LARGE TILE 3x9 / 4x8 / 5x7";

// Figures of a run beside its result, for the benchmarks.
struct LearnStatistics {
  std::uint64_t work = 0;
  std::uint64_t memo_lookups = 0;
  std::uint64_t memo_hits = 0;
};

std::expected<models::pattern_learn::LearnResult, std::string> learn_patterns(
    const models::pattern_learn::Request& request, const StopFlag& stop, const ProgressSink& progress,
    LearnStatistics* statistics = nullptr);

}  // namespace brennholt::pattern
