#pragma once
// Random placements of one item, uniform over a region: for each allowed angle, the range of
// translations that keeps the rotated shape's box inside the container box and puts the
// shape's reference point inside the sample box. A draw picks an angle, then x, then y.

#include <optional>
#include <vector>

#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/layout/item.hpp"
#include "tivver/util/rng.hpp"

namespace tivver::sample {

struct OrientationWindow {
  float rotation = 0.0f;  // radians
  float x_lo = 0.0f, x_hi = 0.0f;  // [x_lo, x_hi), never empty
  float y_lo = 0.0f, y_hi = 0.0f;  // [y_lo, y_hi), never empty
};

// The angles a search samples: 0 for a fixed item, the 16 angles k pi / 8 for one that
// rotates freely, otherwise the item's list in its order.
std::vector<float> sample_angles(const layout::AllowedOrientations& orientations);

class UniformSampler {
 public:
  // Nothing when no angle leaves room (the item does not fit the region in any orientation).
  static std::optional<UniformSampler> create(const geometry::Rect& sample_box,
                                              const layout::Item& item,
                                              const geometry::Rect& container_box);

  // A window uniformly, then x and y uniformly in it.
  geometry::DTransformation sample(Xoshiro256PlusPlus& generator) const;

  const std::vector<OrientationWindow>& windows() const { return windows_; }

 private:
  std::vector<OrientationWindow> windows_;  // in the order of the angles
};

}  // namespace tivver::sample
