#pragma once
// Standard base64 (RFC 4648 alphabet) with canonical padding, strictly: no whitespace or line
// breaks, padding to a multiple of four characters exactly as needed, zero trailing bits.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brennholt::exchange {

// The bytes, or none when the text is not canonical base64.
std::optional<std::string> decode_base64_strict(std::string_view text);

std::string encode_base64(std::string_view bytes);

// The number of bytes canonical base64 text of this length and padding decodes to.
std::size_t decoded_base64_size(std::string_view text);

}  // namespace brennholt::exchange
