/*
 * Appends JSON text to one string as the caller names values, keys and brackets in document order.
 * A single flag tells whether the next value needs a comma: opening a container or writing a key
 * sets it, and writing a value or closing a container clears it, so no stack of levels is kept.
 * Balancing the brackets and pairing keys with values is left to the caller.
 */
#include "records/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "records/found_value.hpp"

namespace brennholt::models {

// The lead byte fixes the length, then each following byte adds six bits to the code point. For C3
// A9 that is 3 shifted left by six plus 0x29, giving 0xE9. `at` must lie inside the text.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // C0 and C1 are left out because they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong three- and four-byte forms pass the lead test, so they are caught by their decoded
  // value: E0 80 80 decodes to 0.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

void append_json_string(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < value.size()) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(value, i);
      if (length == 0) {
        // One bad byte gives one replacement character, and reading resumes at the very next byte,
        // so a valid character behind it is kept.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(value.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void JsonWriter::separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
  separate();
  // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run out
  // of room.
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, end);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  separate();
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, end);
}

void JsonWriter::number(double value) {
  // null() writes its own comma, so this test must come before separate().
  if (!std::isfinite(value)) return null();
  separate();
  out_ += float_text(value);
}

void JsonWriter::number(float value) {
  if (!std::isfinite(value)) return null();
  separate();
  out_ += float_text(value);
}

void JsonWriter::string(std::string_view value) {
  separate();
  append_json_string(out_, value);
}

void JsonWriter::json(const nlohmann::json& value) {
  separate();
  // Indent -1 gives compact text, and the replace handler keeps invalid UTF-8 from throwing.
  out_ += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::json(const nlohmann::ordered_json& value) {
  separate();
  out_ += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonWriter::raw(std::string_view json_text) {
  separate();
  out_ += json_text;
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  first_ = true;
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  // The value after the colon must not get a comma.
  first_ = true;
}

void JsonWriter::end_object() {
  out_ += '}';
  // The closed object was itself a value, so its next sibling needs a comma, even if the object
  // was empty.
  first_ = false;
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  first_ = true;
}

void JsonWriter::end_array() {
  out_ += ']';
  first_ = false;
}

}  // namespace brennholt::models
