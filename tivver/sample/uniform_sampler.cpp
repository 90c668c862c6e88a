/*
 * Works out once, for each allowed angle, which translations of an item stay within both the
 * container and the sample box, then draws placements from that list. Angles that leave no room
 * are dropped while the list is built, so a draw reads only the stored windows and makes no
 * containment test.
 */
#include "tivver/sample/uniform_sampler.hpp"

#include <algorithm>
#include <numbers>

#include "tivver/geometry/strip_heights.hpp"
#include "tivver/sample/uniform_draw.hpp"

namespace tivver::sample {

namespace {

// 16 steps of pi / 8 make one full turn, so a new count needs a new step in sample_angles.
constexpr int kContinuousAngles = 16;

}  // namespace

std::vector<float> sample_angles(const layout::AllowedOrientations& orientations) {
  using Kind = layout::AllowedOrientations::Kind;
  switch (orientations.kind) {
    case Kind::fixed:
      break;
    case Kind::continuous: {
      std::vector<float> angles;
      for (int k = 0; k < kContinuousAngles; ++k) {
        angles.push_back(static_cast<float>(k) * std::numbers::pi_v<float> / 8.0f);
      }
      return angles;
    }
    case Kind::discrete:
      return orientations.angles;
  }
  return {0.0f};
}

std::optional<UniformSampler> UniformSampler::create(const geometry::Rect& sample_box,
                                                     const layout::Item& item,
                                                     const geometry::Rect& container_box) {
  UniformSampler sampler;
  for (const float angle : sample_angles(item.allowed_orientations)) {
    const geometry::Rect r = geometry::rotated_bbox(item.shape_cd->points(), angle);
    // With a rotated box from -1 to 2 and a container from 0 to 10, x may run from 1 to 8 before
    // the sample box narrows it.
    const float x_lo = std::max(sample_box.x_min, container_box.x_min - r.x_min);
    const float x_hi = std::min(sample_box.x_max, container_box.x_max - r.x_max);
    // Zero width and NaN both skip the angle; uniform_float would end the process on such a range.
    if (!(x_hi > x_lo)) continue;
    const float y_lo = std::max(sample_box.y_min, container_box.y_min - r.y_min);
    const float y_hi = std::min(sample_box.y_max, container_box.y_max - r.y_max);
    if (!(y_hi > y_lo)) continue;
    sampler.windows_.push_back({angle, x_lo, x_hi, y_lo, y_hi});
  }
  if (sampler.windows_.empty()) return std::nullopt;
  return sampler;
}

geometry::DTransformation UniformSampler::sample(Xoshiro256PlusPlus& generator) const {
  // Each window is equally likely whatever its area. create returns no sampler with an empty list,
  // which uniform_below would treat as fatal.
  const OrientationWindow& window = windows_[uniform_below(generator, windows_.size())];
  const float x = uniform_float(generator, window.x_lo, window.x_hi);
  const float y = uniform_float(generator, window.y_lo, window.y_hi);
  return geometry::DTransformation::create(window.rotation, {x, y});
}

}  // namespace tivver::sample
