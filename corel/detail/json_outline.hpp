#pragma once
// A one-pass check of a whole JSON text that builds no values, with the places of the top
// value and of the members of a top object. Selections run to tens of megabytes; the
// commands that only pass them on, or read one key, take them through this.
//
// It accepts exactly what the project's JSON parser (nlohmann) accepts: RFC 8259 text in
// UTF-8 with an optional leading byte-order mark, numbers within the range of a double,
// escaped surrogates only in pairs, any depth.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::corel::detail {

struct JsonMember {
  std::string key;  // unescaped
  std::size_t value_begin = 0, value_end = 0;
};

struct JsonOutline {
  std::size_t value_begin = 0, value_end = 0;  // the top value, without surrounding white space
  bool is_object = false;
  std::vector<JsonMember> members;  // of a top object, in text order (repeats included)
  std::size_t depth = 0;            // of the deepest nesting of arrays and objects; 0 for a scalar
};

// Nothing when the text is not one valid JSON value.
std::optional<JsonOutline> outline_json(std::string_view text);

// Whether the whole text is UTF-8.
bool is_utf8(std::string_view text);

// The parser's message for a text outline_json refused ("syntax error while parsing ...");
// empty when the parser accepts it.
std::string json_parser_message(std::string_view text);

}  // namespace brennholt::corel::detail
