#pragma once
// One JSON value that is neither an array nor an object, as the record reader meets it.

#include <cstdint>
#include <string>
#include <string_view>

namespace brennholt::models {

struct JsonScalar {
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string };

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;            // Kind::integer (negative numbers)
  std::uint64_t unsigned_integer = 0;  // Kind::unsigned_integer
  double floating = 0;                 // Kind::floating
  std::string_view literal;            // Kind::floating: the number as written, when known
  std::string* string = nullptr;       // Kind::string; readers may move from it

  // A number written without fraction or exponent that no 64-bit integer holds: the
  // parser hands it over as a float, but errors still treat it as an integer.
  bool is_integer_literal() const {
    return kind == Kind::floating && !literal.empty() && literal.find_first_of(".eE") == std::string_view::npos;
  }
};

}  // namespace brennholt::models
