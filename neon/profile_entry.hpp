#pragma once
// The check of one profile entry before it joins the library: the first rule it breaks gives
// the answer; an accepted entry comes back normalised (trimmed name, only the known keys,
// optional values that are out of range dropped).

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace brennholt::neon {

inline constexpr std::size_t kMaxProfileNameLength = 120;  // characters
inline constexpr std::size_t kMaxProfileLoops = 100;
inline constexpr std::size_t kMaxProfilePoints = 20000;
inline constexpr double kMinProfileSize = 0.2;  // millimetres, width, height and every flex length
inline constexpr double kMaxProfileSize = 400;
inline constexpr double kMaxProfileCoordinate = 1000;
inline constexpr double kMaxHousingWall = 200;
inline constexpr std::int64_t kMaxRibCount = 400;

// {name, profile} of an accepted entry, without an id.
std::expected<nlohmann::json, std::string> parse_neon_profile(const nlohmann::json& entry);

// The housing settings saved with a profile; every failure is "Invalid profile settings".
std::expected<nlohmann::json, std::string> parse_section_settings(const nlohmann::json& settings);

}  // namespace brennholt::neon
