/*
 * Turns a part mask by mapping backwards: the corners of the part's rectangle are turned forward
 * to size the output box, then each output pixel centre is turned back to pick one source pixel.
 * Angles are first reduced to a row of the half-degree table, so no sine or cosine is computed
 * here. The work count belongs to the caller, so several turns can share one budget. The turn
 * itself does not check its input: mask must hold w·h bytes and trig must not be empty.
 */
#include "nesting/pattern/pattern_rotation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brennholt::pattern {
namespace {

// Clamps before the cast, because converting an out-of-range double to an integer is undefined.
// Flooring matters left of the part: −0.3 becomes −1 and is rejected, where truncation would give
// column 0.
std::int32_t saturated_floor(double value) {
  if (std::isnan(value)) return 0;
  const double f = std::floor(value);
  if (f <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

}  // namespace

std::size_t half_degree_index(double degrees) {
  // fmod keeps the sign, so adding 360 and folding again lifts negatives: −90 becomes 270.
  const double folded = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  const double twice = std::floor(folded * 2 + 0.5);
  // Written as a negation so that NaN, which an infinite angle yields, also ends at index 0.
  if (!(twice >= 0)) return 0;
  // Rounding can reach 720: 359.8 gives 720, which wraps to 0.
  return static_cast<std::size_t>(twice) % kTrigRows;
}

std::expected<TurnedMask, std::string> turn_part_mask(std::size_t w, std::size_t h, std::span<const std::uint8_t> mask,
                                                      std::span<const Trig> trig, std::size_t index,
                                                      const StopFlag& stop, std::uint64_t& work) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  if (work > kGrowthWorkLimit) return fail(kGrowthWorkExceeded);
  if (index == 0) return TurnedMask{w, h, std::vector<std::uint8_t>(mask.begin(), mask.end())};
  const Trig& t = trig[index % trig.size()];
  const double cx = static_cast<double>(w) / 2, cy = static_cast<double>(h) / 2;
  // With c = 0 and s = 1 a 4 × 2 part spans x 1..3 and y −1..3, so its box is 2 × 4.
  double min_x = std::numeric_limits<double>::infinity(), max_x = -min_x, min_y = min_x, max_y = -min_x;
  for (const auto& [px, py] : {std::pair{0.0, 0.0}, std::pair{static_cast<double>(w), 0.0},
                               std::pair{0.0, static_cast<double>(h)},
                               std::pair{static_cast<double>(w), static_cast<double>(h)}}) {
    const double rx = px - cx, ry = py - cy;
    const double x = cx + t.c * rx - t.s * ry, y = cy + t.s * rx + t.c * ry;
    min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  const double fw = std::max(std::ceil(max_x - min_x), 1.0), fh = std::max(std::ceil(max_y - min_y), 1.0);
  // Compared as doubles, before the sizes are cast and the memory is taken.
  if (!(fw * fh <= static_cast<double>(kMaxVariantPixels))) return fail(kGrowthVariantTooLarge);
  TurnedMask out{static_cast<std::size_t>(fw), static_cast<std::size_t>(fh), {}};
  out.mask.assign(out.width * out.height, 0);
  const auto sw = static_cast<std::int64_t>(w), sh = static_cast<std::int64_t>(h);
  for (std::size_t r = 0; r < out.height; ++r) {
    if (stop_requested(stop)) return fail(kPatternStopped);
    if (work > kGrowthWorkLimit) return fail(kGrowthWorkExceeded);
    const double py = static_cast<double>(r) + min_y + 0.5 - cy;
    std::uint8_t* row = out.mask.data() + r * out.width;
    for (std::size_t i = 0; i < out.width; ++i) {
      const double px = static_cast<double>(i) + min_x + 0.5 - cx;
      // The corner formula with cc and ss; it undoes the forward turn when cc equals c and ss
      // equals −s.
      const std::int64_t sx = saturated_floor(cx + t.cc * px - t.ss * py);
      const std::int64_t sy = saturated_floor(cy + t.ss * px + t.cc * py);
      if (sx >= 0 && sy >= 0 && sx < sw && sy < sh && mask[static_cast<std::size_t>(sy * sw + sx)] == 1) row[i] = 1;
    }
    work += out.width;
  }
  return out;
}

std::expected<TurnedMask, std::string> rotate_growth_variant(std::size_t w, std::size_t h,
                                                             std::span<const std::uint8_t> mask,
                                                             std::span<const Trig> trig, double degrees,
                                                             const StopFlag& stop) {
  std::uint64_t work = 0;
  auto turned = turn_part_mask(w, h, mask, trig, half_degree_index(degrees), stop, work);
  if (turned && turned->width * turned->height > kGrowthVariantCacheLimit) return fail(kGrowthVariantCacheExceeded);
  return turned;
}

bool trig_table_is_valid(std::span<const Trig> trig) {
  if (trig.size() != kTrigRows) return false;
  const auto ok = [](double v) { return std::isfinite(v) && std::abs(v) <= 1.0000001; };
  return std::all_of(trig.begin(), trig.end(), [&](const Trig& t) { return ok(t.c) && ok(t.s) && ok(t.cc) && ok(t.ss); });
}

bool part_mask_is_valid(std::size_t w, std::size_t h, std::span<const std::uint8_t> mask) {
  // Both sides are bounded before they are multiplied. 4096 × 4096 is 16,777,216 and therefore
  // refused.
  if (w < 1 || w > 4096 || h < 1 || h > 4096 || w * h > 16'000'000 || mask.size() != w * h) return false;
  bool material = false;
  for (std::uint8_t b : mask) {
    if (b > 1) return false;
    material = material || b == 1;
  }
  return material;
}

}  // namespace brennholt::pattern
