#pragma once
// File text that an error message quotes (a value, a name), cut to a readable length: a
// message must not echo megabytes of a hostile or broken file back to the page.

#include <cstddef>
#include <string>
#include <string_view>

namespace brennholt::exchange {

inline constexpr std::size_t kMaxQuotedCharacters = 80;

// The text unchanged when it has at most 80 characters, else its first 80 characters
// (whole UTF-8 sequences) followed by "…".
std::string quoted_text(std::string_view text);

}  // namespace brennholt::exchange
