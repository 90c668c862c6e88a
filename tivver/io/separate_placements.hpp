#pragma once
// The written placements are single precision and the collision tests work on shapes posed
// in single precision, so two items the tests find touching can share a sliver of area once
// each is posed exactly from what is written (copies of one item along parallel edges, at
// coordinates in the thousands). Before the answer is written, every placed item is posed
// from its written placement in double precision, as an independent checker poses it: the
// outline as the document gives it (holes ignored, as the engine ignores them), rotated by
// the written degrees, then translated. The pairs that share area are found, and in each pair
// one item moves by a few float steps to a place where it shares none with any item and lies
// no further outside the strip than before. Only these few items move; the others, and every
// item while the engine works, keep their exact outlines.

#include <cstddef>

#include "tivver/io/ext_instance.hpp"
#include "tivver/io/ext_solution.hpp"

namespace tivver {

struct PlacementSeparation {
  std::size_t overlapping_pairs = 0;  // pairs that shared area as the engine left them
  std::size_t moved_items = 0;        // items moved by a few float steps
  // Items with no free place within kMaxSeparationSteps float steps, moved past the layout's
  // end at their height; the strip grows to hold them, and the densities follow.
  std::size_t items_moved_to_end = 0;
  double largest_move = 0.0;  // of the items moved a few steps, in model units
};

// Float steps, at the layout's largest coordinate, that an item moves at most to leave a pair.
inline constexpr int kMaxSeparationSteps = 64;

// Two posed items share area when a part of their intersection is thicker
// (overlap_thickness.hpp) than this many double-precision steps at the layout's largest
// coordinate. Posing in double precision moves a vertex by a few such steps, so items that
// only touch stay below it; a single-precision sliver or poked-in corner is millions of such
// steps deep.
inline constexpr double kSharedThicknessSteps = 64.0;

// Moves items of `solution` (placements of `instance`'s items) until no two share area;
// every placement stays within the strip as far as it was, except those moved to the end.
PlacementSeparation separate_placements(const ExtSPInstance& instance, ExtSPSolution& solution);

}  // namespace tivver
