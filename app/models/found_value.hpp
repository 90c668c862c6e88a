#pragma once
// How reading errors name a JSON value that does not fit ("integer `5`", "map", ...), and
// the error texts built from it. Every reader of command arguments and records uses these.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brennholt::models {

// The value as an error names it: null, boolean `true`, integer `5`, floating point `3.0`,
// string "abc", sequence, map.
std::string describe_found(const nlohmann::json& value);

// A float as reading errors and written records show it: shortest round trip, whole values keep ".0".
std::string float_text(double value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string missing_field(std::string_view key);

inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectSequence = "a sequence";

}  // namespace brennholt::models
