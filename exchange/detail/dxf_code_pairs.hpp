#pragma once
// The code-pair layer of ASCII DXF: the text in lines (LF or CR LF, no length limit, the last
// line needs no terminator), taken two by two as group code and value, both trimmed. A UTF-8
// byte-order mark before the first line, as some programs write one, is skipped, and so is
// every comment (group code 999) wherever it stands: drawing programs write one before the
// first section, between entities and inside them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brennholt::exchange::detail {

inline constexpr std::string_view kIncompletePair = "Incomplete DXF code pair";
inline constexpr std::string_view kInvalidGroupCode = "Invalid ASCII DXF group code";
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::uint32_t kCommentCode = 999;

struct DxfCodePair {
  std::uint32_t code = 0;
  std::string_view value;
  std::size_t line = 0;  // 1-based line of the code
};

// The text unchanged when it is valid UTF-8; otherwise a copy in which every invalid
// sequence (each maximal ill-formed subpart) is U+FFFD. `storage` holds the copy.
std::string_view as_utf8(std::string_view bytes, std::string& storage);

std::string_view trim_ascii(std::string_view text);

// A decimal group code from 0 to 4,294,967,295 with an optional leading "+".
std::optional<std::uint32_t> parse_group_code(std::string_view trimmed);

class DxfPairReader {
 public:
  explicit DxfPairReader(std::string_view text) : text_(text) {
    if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
  }

  // The next pair that is not a comment; nullopt when the lines have run out.
  std::expected<std::optional<DxfCodePair>, std::string> next();
  std::size_t line() const { return line_; }

 private:
  std::optional<std::string_view> next_line();

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 0;
};

}  // namespace brennholt::exchange::detail
