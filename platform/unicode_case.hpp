#pragma once
// Full Unicode lower-casing (the root locale's rules, where one letter may become several).

#include <string>
#include <string_view>

namespace brennholt::platform {

// The lower-cased form of UTF-8 text; byte sequences that are not UTF-8 (such as halves of
// a surrogate pair) become U+FFFD first.
std::string unicode_lower(std::string_view utf8);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace brennholt::platform
