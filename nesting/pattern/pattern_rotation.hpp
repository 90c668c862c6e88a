#pragma once
// A part's mask turned by a half-degree angle, the one rotation of every pattern search that
// turns copies (relative-angle, staged and growth searches). The turned mask fills the box of
// the turned rectangle; each of its pixels takes the part pixel under its centre, found by
// turning back with the table row of the angle.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using models::pattern::Trig;

inline constexpr std::uint64_t kGrowthWorkLimit = 2'000'000'000;
inline constexpr std::uint64_t kMaxVariantPixels = 16'000'000;
inline constexpr std::uint64_t kGrowthVariantCacheLimit = 64'000'000;
inline constexpr std::size_t kTrigRows = 720;

inline constexpr std::string_view kGrowthWorkExceeded = "Pattern growth exceeds work limit";
inline constexpr std::string_view kGrowthVariantTooLarge = "Growth variant exceeds mask limit";
inline constexpr std::string_view kGrowthVariantCacheExceeded = "Growth variant cache exceeds limit";

struct TurnedMask {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> mask;  // width × height, row by row, 1 = material
};

// The half-degree index of an angle: floor(2·fold(a) + 0.5) modulo 720, fold(a) in [0, 360).
std::size_t half_degree_index(double degrees);

// The mask turned by index/2 degrees; index 0 copies it and counts no work. `work` counts
// the output pixels against 2,000,000,000, checked with the stop flag before each row.
std::expected<TurnedMask, std::string> turn_part_mask(std::size_t w, std::size_t h, std::span<const std::uint8_t> mask,
                                                      std::span<const Trig> trig, std::size_t index,
                                                      const StopFlag& stop, std::uint64_t& work);

// The rotation alone, with a budget of its own: the angle is taken to the nearest half degree.
std::expected<TurnedMask, std::string> rotate_growth_variant(std::size_t w, std::size_t h,
                                                             std::span<const std::uint8_t> mask,
                                                             std::span<const Trig> trig, double degrees,
                                                             const StopFlag& stop);

// The same for an angle that is a multiple of 0.5 in 0..360 (360 turns nothing).
inline std::expected<TurnedMask, std::string> build_angle_variant(std::size_t w, std::size_t h,
                                                                  std::span<const std::uint8_t> mask,
                                                                  std::span<const Trig> trig, double degrees,
                                                                  const StopFlag& stop) {
  return rotate_growth_variant(w, h, mask, trig, degrees, stop);
}

// Table validity shared by the searches that read it: 720 rows, every entry finite within
// ±1.0000001.
bool trig_table_is_valid(std::span<const Trig> trig);

// A w × h byte mask of 0 and 1 with at least one 1, w and h in 1..4096, w·h ≤ 16,000,000.
bool part_mask_is_valid(std::size_t w, std::size_t h, std::span<const std::uint8_t> mask);

}  // namespace brennholt::pattern
