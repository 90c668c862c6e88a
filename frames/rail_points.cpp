/*
 * Checks and reads the JSON keys that rail points carry beside their coordinates.
 * `check_rail_points` refuses wrongly typed values, while the readers are lenient: a missing or
 * mistyped flag reads as false and a missing distance as 0. Keys that are not a JSON object count
 * as no keys.
 */
#include "frames/rail_points.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "frames/frame_shapes.hpp"

namespace brennholt::frames {
namespace {

constexpr std::array<std::string_view, 8> kFlagKeys{kTerminal, kAnchor,   kFreeEnd, kJunction,
                                                    kCorner,   kMinFill,  kOffAxis, kRailDistributed};

// The pointer leads into the point's own keys. A key holding JSON null still gives a pointer, so
// the check refuses it as a flag.
const nlohmann::json* find_key(const FlaggedPoint& point, std::string_view key) {
  if (!point.keys.is_object()) return nullptr;
  auto found = point.keys.find(key);
  return found == point.keys.end() ? nullptr : &*found;
}

// The object test matters because a JSON string or number reports size 1.
std::size_t key_count(const FlaggedPoint& point) { return point.keys.is_object() ? point.keys.size() : 0; }

}  // namespace

FrameStatus check_rail_points(std::span<const FlaggedPoint> points, std::uint64_t& count) {
  for (const FlaggedPoint& point : points) {
    // The count goes up before the comparison and carries over between calls, so the limit covers
    // all points counted together.
    if (++count > kMaxRailPoints || !valid_frame_point(point.x, point.y) || key_count(point) > kMaxRailPointKeys)
      return std::unexpected(std::string("Invalid frame rail points"));
    if (key_count(point) == 0) continue;
    for (std::string_view key : kFlagKeys) {
      const nlohmann::json* value = find_key(point, key);
      if (value && !value->is_boolean()) return std::unexpected(std::string("Invalid frame rail flags"));
    }
    if (const nlohmann::json* value = find_key(point, kEndDistance)) {
      // The type test must come first, as `get<double>` throws on a string.
      if (!value->is_number() || !std::isfinite(value->get<double>()) || value->get<double>() < 0)
        return std::unexpected(std::string("Invalid frame end distance"));
    }
  }
  return {};
}

bool has_flag(const FlaggedPoint& point, std::string_view key) {
  const nlohmann::json* value = find_key(point, key);
  return value && value->is_boolean() && value->get<bool>();
}

double end_distance(const FlaggedPoint& point) {
  const nlohmann::json* value = find_key(point, kEndDistance);
  return value && value->is_number() ? value->get<double>() : 0.0;
}

bool has_only_pin_keys(const FlaggedPoint& point) {
  if (!point.keys.is_object()) return true;
  // Looks at key names, not values, so `offAxis` set to false passes, as does an empty object.
  return std::ranges::all_of(point.keys.items(), [](const auto& item) {
    return item.key() == "offAxis" || item.key() == "axisPositionMm";
  });
}

// True for an empty span as well.
bool all_free_ends(std::span<const FlaggedPoint> points) { return std::ranges::all_of(points, is_free_end); }

// Setting false still stores the key, which then counts in `key_count` and `has_only_pin_keys`.
void set_flag(FlaggedPoint& point, std::string_view key, bool value) { point.keys[std::string(key)] = value; }

}  // namespace brennholt::frames
