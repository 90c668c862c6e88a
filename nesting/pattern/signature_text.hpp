#pragma once
// The pieces every outline signature is built from, defined once so that two copies of one
// shape give byte-identical texts: whole numbers for lengths (0.2-millimetre steps) and
// angles (degrees), the 32-bit FNV-1a hash text over UTF-16 code units (the page computes
// the same hash over its strings), and the canonical join of a cyclic token list. Also the
// family budget: the work counter and stop test that every step of the family grouping
// charges.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

inline constexpr std::uint64_t kFamilyWorkLimit = 100'000'000;
inline constexpr std::string_view kFamilyWorkExceeded = "Pattern family work limit exceeded";

struct FamilyBudget {
  explicit FamilyBudget(const StopFlag& stop_flag) : stop(&stop_flag) {}
  std::uint64_t work = 0;  // saturating; the limit may be reached, passing it fails
  const StopFlag* stop;
};

// Adds `units`, then fails with "Pattern stopped" when the stop flag is up, else with the
// work-limit text once the counter has passed the limit.
StepStatus charge_family_budget(FamilyBudget& budget, std::uint64_t units);
StepStatus check_family_budget(const FamilyBudget& budget);

// The whole number nearest to `value`, halves going up, as plain decimal text; "0" for
// either zero; "inf", "-inf" or "NaN" for values that are not finite.
std::string quantum_text(double value);

struct PlanarVector {
  double x = 0;
  double y = 0;
};

// The number of 0.2-millimetre steps in |length| drawing units at `upm` units per millimetre.
std::string length_text(double length, double upm);
// The signed angle from u to v in whole degrees.
std::string angle_text(PlanarVector u, PlanarVector v);
double euclidean_length(PlanarVector v);

// FNV-1a, 32 bits, over the UTF-16 code units of the text, as 8 lower-case hex digits.
std::string fnv1a_utf16_hex(std::string_view text);
// 32-bit FNV-1a over bytes, and its 8-digit text.
std::uint32_t fnv1a_bytes(std::uint32_t hash, std::span<const std::uint8_t> bytes);
std::string hex8(std::uint32_t value);

// The smallest rotation of the tokens, joined with ";", in byte order; each rotation tried
// charges the tokens' total length first.
std::expected<std::string, std::string> min_rotation_text(std::span<const std::string> tokens, FamilyBudget& budget);

// "<prefix><hash of the sorted tokens joined by `separator`>:<count>".
std::string hashed_token_text(std::string_view prefix, std::span<std::string> tokens, std::string_view separator,
                              std::size_t count);

}  // namespace brennholt::pattern
