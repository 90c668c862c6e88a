/*
 * Reads whole strings as numbers: a text with anything left over after the number is refused, not
 * cut short. The results do not depend on the locale, because `from_chars` ignores it.
 */
#include "tivver/app/number_text.hpp"

#include <charconv>
#include <cmath>

namespace tivver {

std::optional<std::uint64_t> parse_u64_text(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Only one plus was removed, so "++5" fails here, as do "-5", "5.0" and " 5".
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With only digits left, the error that can occur is overflow: 18446744073709551616 is refused,
  // one less is accepted.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::size_t> parse_positive_count(std::string_view text) {
  static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "a 64-bit machine word");
  const auto value = parse_u64_text(text);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::size_t>(*value);
}

std::optional<float> parse_f32_text(std::string_view text) {
  // from_chars takes a leading minus but no plus.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  const char* const first = text.data();
  const char* const last = text.data() + text.size();
  float value = 0.0f;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (end != last) return std::nullopt;
  if (error == std::errc{}) return value;
  if (error != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: below the smallest float it is zero, above the largest it is refused.
  long double wide = 0.0L;
  // `from_chars` reports underflow and overflow alike and leaves the value untouched, so the wider
  // type tells them apart: 1e-60 gives 0, -1e-60 gives -0, and 1e60 is refused.
  const auto [wide_end, wide_error] =
      std::from_chars(first, last, wide, std::chars_format::general);
  if (wide_error != std::errc{} || wide_end != last || std::fabs(wide) >= 1.0L) return std::nullopt;
  return std::signbit(wide) ? -0.0f : 0.0f;
}

}  // namespace tivver
