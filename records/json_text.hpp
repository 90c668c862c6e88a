#pragma once
// Whether a text is one JSON value, decided exactly as nlohmann::json::accept decides it, in
// one pass without its lexer's per-character token buffer: command arguments of several
// megabytes are checked before any of them is read.
//
// As that parser: a leading UTF-8 byte order mark is skipped; a NUL byte where a token would
// start ends the text; strings must be valid UTF-8 with paired surrogate escapes; a number
// whose value overflows a double (say 1e999) is refused.

#include <string_view>

namespace brennholt::models {

bool is_json_text(std::string_view text);

}  // namespace brennholt::models
