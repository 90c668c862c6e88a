/*
 * Turns raw DXF bytes into code and value pairs: as_utf8 repairs the text, next_line cuts it into
 * lines and next() joins two lines into a pair, passing over comments. Lines and values are views
 * into the text, which must outlive them.
 */
#include "exchange/detail/dxf_code_pairs.hpp"

#include <cstring>

#include "records/utf8.hpp"

namespace brennholt::exchange::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string_view as_utf8(std::string_view bytes, std::string& storage) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = models::utf8_sequence_at(bytes, at).length;
    if (length == 0) break;
    at += length;
  }
  // Valid text costs no copy and leaves `storage` untouched; otherwise the answer points into
  // `storage`.
  if (at == bytes.size()) return bytes;
  storage.assign(bytes.substr(0, at));
  storage.reserve(bytes.size() + 16);
  while (at < bytes.size()) {
    const models::Utf8Sequence sequence = models::utf8_sequence_at(bytes, at);
    if (sequence.length == 0) {
      storage += kReplacement;
      // The loop moves on only by the length of the bad part, one replacement for each.
      at += sequence.subpart;
    } else {
      storage.append(bytes.substr(at, sequence.length));
      at += sequence.length;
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
    // Checked after each digit, so the 64-bit value cannot overflow however many digits follow.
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
  // Steps over the line feed too, so a text ending in one yields no extra empty line.
  at_ += found ? length + 1 : length;
  if (length > 0 && start[length - 1] == '\r') --length;
  ++line_;
  return std::string_view(start, length);
}

std::expected<std::optional<DxfCodePair>, std::string> DxfPairReader::next() {
  while (true) {
    auto code_line = next_line();
    if (!code_line) return std::nullopt;
    // Saved before the value line moves the counter on.
    const std::size_t line = line_;
    auto value_line = next_line();
    // Tested before the code is parsed: a lone last line, even a blank one, is an incomplete pair.
    if (!value_line) return std::unexpected(std::string(kIncompletePair));
    auto code = parse_group_code(trim_ascii(*code_line));
    if (!code) return std::unexpected(std::string(kInvalidGroupCode));
    if (*code != kCommentCode) return DxfCodePair{*code, trim_ascii(*value_line), line};
  }
}

}  // namespace brennholt::exchange::detail
