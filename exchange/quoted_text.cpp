/*
 * Cuts long text at a UTF-8 character boundary in one pass.
 */
#include "exchange/quoted_text.hpp"

namespace brennholt::exchange {

std::string quoted_text(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a character and are not counted.
    const bool starts_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts_character && ++characters > kMaxQuotedCharacters) return std::string(text.substr(0, at)) + "\u2026";
  }
  return std::string(text);
}

}  // namespace brennholt::exchange
