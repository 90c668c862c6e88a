#pragma once
// Pattern families: which parts of a drawing are identical, whatever their position or
// turn. In the paths mode every part's element list gets an outline signature (or none);
// in the families mode every part gets a signature (the given one, its loops', or its
// raster's) and the parts are grouped by equal signature, largest family first, each part
// with its raster identity. All work counts against one family budget per call.

#include <expected>
#include <string>
#include <string_view>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

inline constexpr std::size_t kMaxFamilyParts = 100'000;
inline constexpr std::size_t kMaxGroupNodes = 10'000;
inline constexpr std::size_t kMaxFamilyLoops = 10'000;

inline constexpr std::string_view kInvalidFamilyLimits = "Invalid Pattern family limits";
inline constexpr std::string_view kNodeLimit = "Pattern node limit";
inline constexpr std::string_view kInvalidFamilyPart = "Invalid Pattern family part";

// The request is consumed.
std::expected<models::pattern_family::FamilyResult, std::string> build_pattern_families(
    models::pattern_family::Request request, const StopFlag& stop);

}  // namespace brennholt::pattern
