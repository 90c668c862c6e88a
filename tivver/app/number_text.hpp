#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Numbers of the command line, read from their text by the engine's own rules rather than
// the parser's, which accepts forms the engine refuses.
namespace tivver {

// Decimal digits of an unsigned 64-bit integer with an optional leading '+': no sign
// otherwise, no fraction, no exponent, no blanks.
std::optional<std::uint64_t> parse_u64_text(std::string_view text);

// Like `parse_u64_text` for a machine-word count, and 0 is refused.
std::optional<std::size_t> parse_positive_count(std::string_view text);

// A decimal floating-point number rounded once to single precision: optional sign,
// fraction and exponent; "inf" and "nan" forms are read too (callers decide about them).
// Text that underflows reads as zero; text beyond the float range is refused.
std::optional<float> parse_f32_text(std::string_view text);

}  // namespace tivver
