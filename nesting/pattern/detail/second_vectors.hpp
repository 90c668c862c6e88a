#pragma once
// The second vectors that lattice learning tries with a first vector a along one line of
// offsets: a row (dy fixed, dx in −reach..reach) or a column (dx fixed, dy in
// −reach..reach). Of the clear offsets whose lattice cell |a × b| is at least 0.985 of the
// part area (and whose density area / cell is at most 1.02), it answers the first eight
// in the order a stable sort of the line's scan by density, highest first, would give.

#include <cstdint>
#include <vector>

#include "nesting/pattern/pattern_learn.hpp"

namespace brennholt::pattern::detail {

inline constexpr std::size_t kSecondVectorsPerStep = 8;

enum class StepLine { row, column };

// The cell shrinks towards the line's point nearest to the multiples of a and grows away
// from it on both sides, so the densest offsets are found by walking outwards from the two
// places where the cell first reaches its bound; only those offsets are tested.
std::vector<Vector> densest_second_vectors(PatternMask& mask, double area, Vector first, StepLine line,
                                           std::int32_t fixed, std::int32_t reach);

}  // namespace brennholt::pattern::detail
