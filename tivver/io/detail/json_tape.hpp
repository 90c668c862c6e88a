#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

// A parsed JSON document as a flat list of entries in document order, with the byte
// positions needed for error texts. Unlike a DOM it keeps repeated keys and tells integers
// from numbers with a fraction or exponent, which the record readers must both see.
namespace tivver::detail {

enum class JsonKind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // a non-negative integer that fits 64 bits
  signed_integer,    // a negative integer that fits 64 bits (and -0)
  floating,          // any other number: a fraction, an exponent, or too large an integer
  string,
  array,
  object,
  key,  // an object member's key; the member's value is the next entry
};

struct JsonEntry {
  std::uint64_t number_bits = 0;  // unsigned or signed integer; floating: the float's bits
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  std::uint32_t end = 0;         // index one past this value and everything inside it
  std::uint32_t count = 0;       // elements of an array, members of an object
  std::uint32_t text_begin = 0;  // string or key value, or a floating token, in the pool
  std::uint32_t text_size = 0;
  std::uint32_t position = 0;      // bytes read when the value (a container: its opening) was read
  std::uint32_t end_position = 0;  // containers: bytes read at the closing bracket
};

struct JsonTape {
  std::vector<JsonEntry> entries;
  std::string pool;
  std::string_view source;

  std::string_view text(const JsonEntry& entry) const {
    return std::string_view(pool).substr(entry.text_begin, entry.text_size);
  }
  // A floating entry's value, rounded once from its text to single precision.
  static float nearest_float(const JsonEntry& entry);
  // " at line L column C" for the last byte read at `position`.
  std::string where(std::size_t position) const;
};

// Nesting deeper than this is refused; no document of the engine comes close.
inline constexpr std::size_t kMaxJsonNesting = 128;

// Documents are indexed with 32-bit positions.
inline constexpr std::size_t kMaxJsonBytes = 0xFFFF'FFFEu;

// Parses one JSON value followed by nothing but whitespace.
std::expected<JsonTape, std::string> parse_json_tape(std::string_view text);

}  // namespace tivver::detail
