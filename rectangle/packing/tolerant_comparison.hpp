#pragma once

namespace packing {

// Relative tolerance under which two profits, costs or values count as equal.
inline constexpr double kRelativeTolerance = 1e-6;

// True when `a` exceeds `b` by more than the relative tolerance, measured against the larger
// magnitude of the two (absolute when that is 0, infinite or NaN).
bool strictly_greater(double a, double b);

// True when `a` exceeds `b` by more than the relative tolerance, measured against the smaller
// of the two (absolute when that is 0, infinite or NaN). Two values are equal within the
// tolerance when neither argument order answers true.
bool strictly_lesser(double a, double b);

}  // namespace packing
