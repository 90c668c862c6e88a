#pragma once
// Compact JSON text written value by value, for result records.
//
// Floats take the shortest text that reads back to the same value and keep ".0" when
// whole; values that are not finite are written null. Strings are escaped, and bytes that
// are not valid UTF-8 become U+FFFD, so the writer never fails.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brennholt::models {

class JsonWriter {
 public:
  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void number(float value);
  void string(std::string_view value);
  void json(const nlohmann::json& value);
  void json(const nlohmann::ordered_json& value);
  // A value already written as JSON text by this writer.
  void raw(std::string_view json_text);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();
  std::string out_;
  bool first_ = true;  // no comma before the next value
};

// Length of the valid multi-byte UTF-8 sequence at `at` (2 to 4), or 0 when the bytes there
// are not one (an ASCII byte included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// `value` as a JSON string literal, quotes included.
void append_json_string(std::string& out, std::string_view value);

}  // namespace brennholt::models
