#pragma once
// Settings of the shape modification that every item and the container pass through before
// nesting.

#include <optional>

namespace tivver::geometry {

// inflate: the result covers the input (items). deflate: the result lies within the input
// (the container). Fixes the offset direction, the simplification direction and which
// concavities may be closed.
enum class ShapeModifyMode { inflate, deflate };

// A concavity is closed only when its mouth is at most max_distance_ratio x the diameter wide
// and its area at most max_area_ratio x the polygon's area.
struct NarrowConcavityCutoff {
  float max_distance_ratio = 0;
  float max_area_ratio = 0;
};

struct ShapeModifyConfig {
  std::optional<float> simplify_tolerance;  // largest relative area change (0.001 is 0.1 %)
  std::optional<float> offset;              // distance in model units
  std::optional<NarrowConcavityCutoff> narrow_concavity_cutoff_limit;
};

}  // namespace tivver::geometry
