#include "exchange/detail/dxf_code_pairs.hpp"

#include <cstring>

namespace brennholt::exchange::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `subpart` set to the length of the
// maximal ill-formed subpart (at least 1).
std::size_t utf8_sequence(std::string_view s, std::size_t at, std::size_t& subpart) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  subpart = 1;
  if (lead < 0x80) return 1;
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
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return 0;
    const unsigned char next = byte(at + i);
    const bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) return 0;
    subpart = i + 1;
  }
  return length;
}

}  // namespace

std::string_view as_utf8(std::string_view bytes, std::string& storage) {
  std::size_t at = 0;
  std::size_t subpart = 0;
  while (at < bytes.size()) {
    const std::size_t length = utf8_sequence(bytes, at, subpart);
    if (length == 0) break;
    at += length;
  }
  if (at == bytes.size()) return bytes;
  storage.assign(bytes.substr(0, at));
  storage.reserve(bytes.size() + 16);
  while (at < bytes.size()) {
    const std::size_t length = utf8_sequence(bytes, at, subpart);
    if (length == 0) {
      storage += kReplacement;
      at += subpart;
    } else {
      storage.append(bytes.substr(at, length));
      at += length;
    }
  }
  return storage;
}

std::string_view trim_ascii(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> parse_group_code(std::string_view trimmed) {
  if (!trimmed.empty() && trimmed.front() == '+') trimmed.remove_prefix(1);
  if (trimmed.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string_view> DxfPairReader::next_line() {
  if (at_ >= text_.size()) return std::nullopt;
  const char* start = text_.data() + at_;
  const std::size_t left = text_.size() - at_;
  const void* found = std::memchr(start, '\n', left);
  std::size_t length = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : left;
  at_ += found ? length + 1 : length;
  if (length > 0 && start[length - 1] == '\r') --length;
  ++line_;
  return std::string_view(start, length);
}

std::expected<std::optional<DxfCodePair>, std::string> DxfPairReader::next() {
  auto code_line = next_line();
  if (!code_line) return std::nullopt;
  const std::size_t line = line_;
  auto value_line = next_line();
  if (!value_line) return std::unexpected(std::string(kIncompletePair));
  auto code = parse_group_code(trim_ascii(*code_line));
  if (!code) return std::unexpected(std::string(kInvalidGroupCode));
  return DxfCodePair{*code, trim_ascii(*value_line), line};
}

}  // namespace brennholt::exchange::detail
