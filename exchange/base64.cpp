/*
 * Converts between bytes and base64 text, four characters for every three bytes. Decoding handles
 * the groups before the last in a fast loop without padding, then treats the last group alone,
 * where padding and leftover bits are checked. Both directions share one alphabet, which the
 * decoder uses as a reverse table built at compile time.
 */
#include "exchange/base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace brennholt::exchange {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();

}  // namespace

// Goes by length and ending alone, without checking the characters: "TWE=" gives 3 - 1 = 2. The
// min keeps a lone "=" from wrapping below zero.
std::size_t decoded_base64_size(std::string_view text) {
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  return text.size() / 4 * 3 - std::min(padding, text.size() / 4 * 3);
}

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Text that is not empty has at least four characters here, so the last but one exists.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // Written in place into the exact size: exports reach 180 million characters.
  std::string bytes(text.size() / 4 * 3 - padding, '\0');
  auto* out = reinterpret_cast<unsigned char*>(bytes.data());
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t whole = text.empty() ? 0 : text.size() - 4;  // groups before the last
  for (std::size_t at = 0; at < whole; at += 4, out += 3) {
    const std::uint8_t a = kValues[in[at]], b = kValues[in[at + 1]], c = kValues[in[at + 2]], d = kValues[in[at + 3]];
    // Alphabet values are 0 to 63 and leave the top two bits clear, while the marker 0xFF sets
    // them, so one test covers four characters. A '=' before the last group fails here too.
    if (((a | b | c | d) & 0xC0) != 0) return std::nullopt;  // outside the alphabet
    const std::uint32_t group = std::uint32_t{a} << 18 | std::uint32_t{b} << 12 | std::uint32_t{c} << 6 | d;
    out[0] = static_cast<unsigned char>(group >> 16);
    out[1] = static_cast<unsigned char>(group >> 8);
    out[2] = static_cast<unsigned char>(group);
  }
  if (text.empty()) return bytes;
  const std::size_t data = 4 - padding;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint8_t value = 0;
    if (i < data) {
      value = kValues[in[whole + i]];
      if (value == kNotInAlphabet) return std::nullopt;
    }
    // Padding shifts in zeros, so the bytes sit where they do in a full group: "TQ==" gives
    // 0x4D0000, the byte "M", while "TR==" gives 0x4D1000 and is refused.
    group = group << 6 | value;
  }
  // Canonical form: the bits below the last byte written are zero.
  if (data == 2 && (group & 0xFFFF) != 0) return std::nullopt;
  if (data == 3 && (group & 0xFF) != 0) return std::nullopt;
  out[0] = static_cast<unsigned char>(group >> 16);
  if (data >= 3) out[1] = static_cast<unsigned char>(group >> 8 & 0xFF);
  if (data == 4) out[2] = static_cast<unsigned char>(group & 0xFF);
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  std::string text;
  // The exact final length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
    text.push_back(kAlphabet[group >> 18 & 63]);
    text.push_back(kAlphabet[group >> 12 & 63]);
    // A single byte left fills two characters and gets "==", two bytes fill three and get one "=".
    text.push_back(left > 1 ? kAlphabet[group >> 6 & 63] : '=');
    text.push_back(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return text;
}

}  // namespace brennholt::exchange
