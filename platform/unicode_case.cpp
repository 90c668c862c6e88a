/*
 * Lowers UTF-8 text and repairs broken UTF-8 with ICU, going through UTF-16 both times. Each ICU
 * step runs twice: once without a buffer to learn the length, then into a string of that size.
 */
#include "platform/unicode_case.hpp"

#include <unicode/ustring.h>

#include <vector>

namespace brennholt::platform {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

std::u16string to_utf16(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  // Measuring non-empty text ends in a buffer overflow status, and ICU functions return at once
  // when handed a failure, so the status must be cleared before the second call.
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), length, &length, utf8.data(), static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
  return U_SUCCESS(status) ? text : std::u16string();
}

std::string to_utf8(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), kReplacement, nullptr, &status);
  std::string out(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), kReplacement, nullptr, &status);
  return U_SUCCESS(status) ? out : std::string();
}

}  // namespace

std::string valid_utf8(std::string_view text) { return to_utf8(to_utf16(text)); }

std::string unicode_lower(std::string_view utf8) {
  const std::u16string text = to_utf16(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t needed = u_strToLower(nullptr, 0, text.data(), static_cast<int32_t>(text.size()), "", &status);
  std::u16string lower(static_cast<std::size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), needed, text.data(), static_cast<int32_t>(text.size()), "", &status);
  // If lowering fails, the text comes back in its old case but still as valid UTF-8.
  return U_SUCCESS(status) ? to_utf8(lower) : to_utf8(text);
}

}  // namespace brennholt::platform
