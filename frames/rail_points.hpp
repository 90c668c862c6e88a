#pragma once
// Rail points: a position with an open set of keys. A flag counts as set only when its value
// is the JSON value true. The one check every rail mode runs over the points it receives,
// and the tests on their keys that the support choice, the spacing and the members use.

#include <cstdint>
#include <span>
#include <string_view>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

using models::frame_rails::FlaggedPoint;
using models::frame_rails::FlaggedPoints;

// Rail points of one request, counted over all checks of the request.
inline constexpr std::uint64_t kMaxRailPoints = 200'000;
inline constexpr std::size_t kMaxRailPointKeys = 32;  // besides x and y

inline constexpr std::string_view kTerminal = "terminal";
inline constexpr std::string_view kAnchor = "anchor";
inline constexpr std::string_view kFreeEnd = "freeEnd";
inline constexpr std::string_view kJunction = "junction";
inline constexpr std::string_view kCorner = "corner";
inline constexpr std::string_view kMinFill = "minFill";
inline constexpr std::string_view kOffAxis = "offAxis";
inline constexpr std::string_view kRailDistributed = "railDistributed";
inline constexpr std::string_view kEndDistance = "endDistance";

// Counts the points into `count` and checks each, in order; the first failure is answered.
FrameStatus check_rail_points(std::span<const FlaggedPoint> points, std::uint64_t& count);

bool has_flag(const FlaggedPoint& point, std::string_view key);
inline bool is_free_end(const FlaggedPoint& p) { return has_flag(p, kFreeEnd); }
inline bool is_fixed_anchor(const FlaggedPoint& p) { return has_flag(p, kAnchor) && !has_flag(p, kFreeEnd); }
inline bool is_plain_terminal(const FlaggedPoint& p) {
  return !has_flag(p, kAnchor) && has_flag(p, kTerminal) && !has_flag(p, kFreeEnd);
}
inline bool is_not_terminal(const FlaggedPoint& p) { return !has_flag(p, kTerminal); }
// The number under `endDistance`, or 0 when it is missing or not a number.
double end_distance(const FlaggedPoint& point);
// No key besides x and y other than `offAxis` and `axisPositionMm`.
bool has_only_pin_keys(const FlaggedPoint& point);
bool all_free_ends(std::span<const FlaggedPoint> points);

// Sets `key` to the JSON boolean, replacing any value it had.
void set_flag(FlaggedPoint& point, std::string_view key, bool value);

}  // namespace brennholt::frames
