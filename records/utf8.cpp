/*
 * Checks or repairs a whole text by stepping through it with `utf8_sequence_at`.
 */
#include "records/utf8.hpp"

namespace brennholt::models {

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8_sequence_at(text, at);
    // The first ill-formed sequence settles the answer; an empty text is valid.
    if (sequence.length == 0) return false;
    at += sequence.length;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Sequence sequence = utf8_sequence_at(bytes, at);
    if (sequence.length > 0) {
      text.append(bytes.substr(at, sequence.length));
      at += sequence.length;
    } else {
      text.append("\xEF\xBF\xBD");
      // The subpart is at least one byte, so the loop moves on. For E2 82 41 it is 2: one U+FFFD
      // replaces both bytes and `A` is kept.
      at += sequence.subpart;
    }
  }
  return text;
}

}  // namespace brennholt::models
