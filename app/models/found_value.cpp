/*
 * Turns a JSON value into the words an error uses for it and joins such words into complete error
 * texts. Floats have their own path so that they stay distinguishable from integers.
 */
#include "app/models/found_value.hpp"

#include <charconv>
#include <cmath>

namespace brennholt::models {

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // The shortest form of 3.0 is "3", which would look like an integer, so it becomes "3.0"; "0.5"
  // and "1e+30" already show what they are.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string describe_found(const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Kind::number_integer:
    case Kind::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Kind::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Kind::string:
      // The dump adds quotes and escapes; the replace handler substitutes invalid UTF-8, where the
      // default handler would throw while an error is being described.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

}  // namespace brennholt::models
