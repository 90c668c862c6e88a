#pragma once
// Texts joined piece by piece into one string.

#include <initializer_list>
#include <string>
#include <string_view>

namespace brennholt::pattern::detail {

inline std::string join_text(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace brennholt::pattern::detail
