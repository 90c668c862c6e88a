#pragma once

namespace packing {

// The power of two p that brings x / p into [1, 2] (into [1, 2) below 1 and (1, 2] above 2),
// for x > 0; a NaN gives 1. Costs and profits are scaled by it so that the linear programs
// see numbers near 1 and the scaling itself loses no precision.
// A value of 0 or below has no such power and also gives 1.
double largest_power_of_two_not_above(double x);

}  // namespace packing
