#pragma once
// Well-formed UTF-8 as Unicode defines it (shortest forms only, no surrogates, nothing past
// U+10FFFF), one sequence at a time, for every reader and writer that must refuse or repair
// ill-formed text.

#include <cstddef>
#include <string>
#include <string_view>

namespace brennholt::models {

struct Utf8Sequence {
  std::size_t length = 0;   // of the well-formed sequence at the position; 0 when ill-formed
  std::size_t subpart = 1;  // when ill-formed, its maximal ill-formed subpart (at least 1 byte)
};

// The sequence that starts at byte `at` of `text` (at < text.size()).
inline Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {1, 1};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1};
  }
  std::size_t subpart = 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {0, subpart};
    const unsigned char next = byte(at + i);
    const bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) return {0, subpart};
    subpart = i + 1;
  }
  return {length, length};
}

bool is_valid_utf8(std::string_view text);

// Each maximal ill-formed subpart becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace brennholt::models
