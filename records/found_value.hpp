#pragma once
// How reading errors name a JSON value that does not fit ("integer `5`", "map", ...), and
// the error texts built from it. Every reader of command arguments and records uses these.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/json_scalar.hpp"

namespace brennholt::models {

// The parts one after another. (Also keeps GCC 12's -Wrestrict false alarm on
// `"text" + std::string` at -O3 away from the release build.)
std::string join_text(std::initializer_list<std::string_view> parts);

// The value as an error names it: null, boolean `true`, integer `5`, floating point `3.0`,
// string "abc", sequence, map.
std::string describe_found(const nlohmann::json& value);
std::string describe_found(const JsonScalar& value);
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";

// A float as reading errors and written records show it: the shortest text that reads
// back to the same value, whole values keep ".0" (5.0), exponents without "+" (1e20).
// Not-finite values give "NaN", "inf" and "-inf"; writers put null in their place.
std::string float_text(double value);
std::string float_text(float value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
// "unknown field `k`, expected " + the declared keys listed by `expected_names`.
std::string unknown_field(std::string_view key, std::string_view expected_keys);
std::string unknown_variant(std::string_view name, std::string_view expected_names);

// Names listed as errors expect them: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

// The JSON parser's message without nlohmann's "[json.exception.parse_error.101] " prefix.
std::string parser_message(const char* what);

// "an array of length 4"
std::string array_length_text(std::size_t length);

// How a command answers an argument it cannot read:
// "invalid args `key` for command `name`: " followed by the reason.
std::string invalid_argument(std::string_view key, std::string_view command, std::string_view reason);

inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";
inline constexpr std::string_view kExpectStringOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKeyMap = "map with a single key";
inline constexpr std::string_view kExpectNull = "null";

}  // namespace brennholt::models
