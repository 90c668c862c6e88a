/*
 * Composes the error texts of the record readers and the shortest decimal text of floating-point
 * numbers. describe_found words the value that was met and expected_names the names that would
 * have been accepted; functions such as invalid_type and unknown_field set such pieces into a full
 * sentence. Nothing here keeps state, and the results are new strings.
 */
#include "records/found_value.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace brennholt::models {
namespace {

// std::to_chars writes exponents as "e+20" or "e-07"; JSON readers take "e20" and "e-7".
std::string tidy_shortest(char* begin, char* end) {
  std::string text(begin, end);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) {
    // Keeps a whole float distinct from an integer: 1 becomes "1.0". Text with an exponent skips
    // this.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  std::string exponent = text.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  const std::size_t digits = exponent.find_first_not_of('0');
  exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
  // Joins the parts without the plus sign and leading zeros: "1.5e-07" becomes "1.5e-7".
  return text.substr(0, e + 1) + sign + exponent;
}

// Works in the caller's own type, so the float 0.1 gives "0.1" and not the longer digits of its
// double. NaN and infinities are answered first, since tidy_shortest would add ".0" to them.
template <class Float>
std::string shortest_text(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The shortest form of a double takes at most 24 characters, so the buffer suffices and `error`
  // needs no check.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return tidy_shortest(buffer, end);
}

std::string quoted_string(const std::string& text) {
  // Dumping as JSON escapes quotes and control characters. The `replace` handler substitutes
  // invalid UTF-8, where the default would throw while an error is being worded.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string join_text(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text.append(part);
  return text;
}

std::string float_text(double value) { return shortest_text(value); }
std::string float_text(float value) { return shortest_text(value); }

std::string describe_found(const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Kind::number_integer:
    case Kind::number_unsigned:
      return join_text({"integer `", value.dump(), "`"});
    case Kind::number_float:
      return join_text({"floating point `", float_text(value.get<double>()), "`"});
    case Kind::string:
      return join_text({"string ", quoted_string(value.get_ref<const std::string&>())});
    case Kind::array:
      return std::string(kFoundSequence);
    case Kind::object:
      return std::string(kFoundMap);
    case Kind::binary:
      return "byte array";
    case Kind::discarded:
      break;
  }
  return "value";
}

std::string describe_found(const JsonScalar& value) {
  using Kind = JsonScalar::Kind;
  switch (value.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::integer:
      return join_text({"integer `", std::to_string(value.integer), "`"});
    case Kind::unsigned_integer:
      return join_text({"integer `", std::to_string(value.unsigned_integer), "`"});
    case Kind::floating:
      // nlohmann's parser delivers a whole number too large for 64 bits as floating. Its literal
      // is quoted then, so 18446744073709551616 is shown with its own digits rather than as a
      // rounded double.
      if (value.is_integer_literal()) return join_text({"integer `", value.literal, "`"});
      return join_text({"floating point `", float_text(value.floating), "`"});
    case Kind::string:
      return join_text({"string ", quoted_string(*value.string)});
  }
  return "value";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return join_text({"invalid type: ", found, ", expected ", expected});
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return join_text({"invalid value: ", found, ", expected ", expected});
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return join_text({"invalid length ", std::to_string(length), ", expected ", expected});
}

std::string missing_field(std::string_view key) { return join_text({"missing field `", key, "`"}); }

std::string unknown_field(std::string_view key, std::string_view expected_keys) {
  return join_text({"unknown field `", key, "`, expected ", expected_keys});
}

std::string unknown_variant(std::string_view name, std::string_view expected_names) {
  return join_text({"unknown variant `", name, "`, expected ", expected_names});
}

// The wording depends on the count: "nothing", "`a`", "`a` or `b`", and from three names on "one
// of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names) {
  auto quoted = [](std::string_view name) { return join_text({"`", name, "`"}); };
  if (names.empty()) return "nothing";
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return join_text({quoted(names[0]), " or ", quoted(names[1])});
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    text += quoted(names[i]);
  }
  return text;
}

std::string array_length_text(std::size_t length) { return join_text({"an array of length ", std::to_string(length)}); }

std::string invalid_argument(std::string_view key, std::string_view command, std::string_view reason) {
  return join_text({"invalid args `", key, "` for command `", command, "`: ", reason});
}

std::string parser_message(const char* what) {
  // Cuts the bracketed prefix, such as "[json.exception.parse_error.101] ", that nlohmann puts
  // before its messages. Without a "]" followed by a space, the text is kept whole; reading
  // rest[1] is valid because the terminator follows at the latest.
  const char* rest = std::strchr(what, ']');
  return rest && rest[1] == ' ' ? std::string(rest + 2) : std::string(what);
}

}  // namespace brennholt::models
