/*
 * Reduces measured lengths and angles to whole-number text, and lists of tokens to one fixed form
 * in which the starting point or the order of the list no longer shows. Numbers pass through
 * quantum_text; min_rotation_text serves token lists whose cyclic order matters, hashed_token_text
 * those whose order does not. The only shared state is the caller's FamilyBudget, whose failure
 * min_rotation_text hands on.
 */
#include "nesting/pattern/signature_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace brennholt::pattern {
namespace {

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
constexpr double kPi = 3.141592653589793;

// A unit of up to 16 bits is mixed in one step, not byte by byte, and the product wraps modulo
// 2^32.
std::uint32_t mix(std::uint32_t hash, std::uint32_t unit) { return (hash ^ unit) * kFnvPrime; }

// The next code point of UTF-8 text; a byte that does not start a valid sequence reads as
// U+FFFD (texts from the pages are valid UTF-8).
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // Stepping a single byte keeps the caller's loop moving and lets decoding resume at the next
  // byte.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask drops the length bits: E2 82 AC starts from 2 and builds up to U+20AC.
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    point = (point << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return point;
}

}  // namespace

StepStatus charge_family_budget(FamilyBudget& budget, std::uint64_t units) {
  // Compares before adding, since a wrapped sum would fall back under the limit.
  budget.work = units > std::numeric_limits<std::uint64_t>::max() - budget.work ? std::numeric_limits<std::uint64_t>::max()
                                                                                 : budget.work + units;
  return check_family_budget(budget);
}

StepStatus check_family_budget(const FamilyBudget& budget) {
  if (stop_requested(*budget.stop)) return fail(kPatternStopped);
  if (budget.work > kFamilyWorkLimit) return fail(kFamilyWorkExceeded);
  return {};
}

std::string quantum_text(double value) {
  const double whole = std::floor(value);
  // Tests the fraction because value + 0.5 can itself round up: 0.49999999999999994 would become
  // 1. For -2.5 the floor is -3 and the fraction 0.5, which gives "-2".
  const double rounded = value - whole >= 0.5 ? whole + 1 : whole;
  if (rounded == 0) return "0";
  if (std::isnan(rounded)) return "NaN";
  if (std::isinf(rounded)) return rounded > 0 ? "inf" : "-inf";
  std::array<char, 400> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), rounded, std::chars_format::fixed);
  return std::string(text.data(), written.ptr);
}

double euclidean_length(PlanarVector v) { return std::hypot(v.x, v.y); }

// 9 units at 4 per millimetre are 2.25 mm, or 11.25 steps, and give "11".
std::string length_text(double length, double upm) { return quantum_text(std::abs(length) / upm / 0.2); }

std::string angle_text(PlanarVector u, PlanarVector v) {
  // The cross product sets the sign: from (1, 0) to (0, 1) gives "90", the reverse "-90".
  return quantum_text(std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y) * 180 / kPi);
}

std::uint32_t fnv1a_bytes(std::uint32_t hash, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) hash = mix(hash, b);
  return hash;
}

std::string hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return text;
}

std::string fnv1a_utf16_hex(std::string_view text) {
  std::uint32_t hash = kFnvOffset;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t point = next_code_point(text, i);
    if (point > 0xFFFF) {
      const char32_t offset = point - 0x10000;
      // A code point above U+FFFF counts as two units: U+1F600 has offset F600 and mixes D83D,
      // then DE00.
      hash = mix(hash, 0xD800 + static_cast<std::uint32_t>(offset >> 10));
      hash = mix(hash, 0xDC00 + static_cast<std::uint32_t>(offset & 0x3FF));
    } else {
      hash = mix(hash, static_cast<std::uint32_t>(point));
    }
  }
  return hex8(hash);
}

std::expected<std::string, std::string> min_rotation_text(std::span<const std::string> tokens, FamilyBudget& budget) {
  std::size_t total = 0;
  for (const std::string& token : tokens) total += token.size();
  std::string best, rotation;
  for (std::size_t start = 0; start < tokens.size(); ++start) {
    // Charging before the rotation is built lets a stop or a spent budget end the loop early.
    if (auto status = charge_family_budget(budget, total); !status) return std::unexpected(status.error());
    rotation.clear();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      if (k > 0) rotation += ';';
      rotation += tokens[(start + k) % tokens.size()];
    }
    // The first rotation is taken untested, since the empty `best` would sort before it. Tokens b,
    // a, c end as "a;c;b".
    if (start == 0 || rotation < best) best.swap(rotation);
  }
  return best;
}

std::string hashed_token_text(std::string_view prefix, std::span<std::string> tokens, std::string_view separator,
                              std::size_t count) {
  // Reorders the caller's own tokens; `count` is written as given, not taken from the list.
  std::sort(tokens.begin(), tokens.end());
  std::string joined;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) joined += separator;
    joined += tokens[k];
  }
  std::string text(prefix);
  text += fnv1a_utf16_hex(joined);
  text += ':';
  text += std::to_string(count);
  return text;
}

}  // namespace brennholt::pattern
