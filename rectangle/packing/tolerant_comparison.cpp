#include "rectangle/packing/tolerant_comparison.hpp"

#include <algorithm>
#include <cmath>

namespace packing {

bool strictly_greater(double a, double b)
{
    if (a == b)
        return false;
    // Scaled by a magnitude: a negative scale would turn the comparison around
    // (-1 against -2 must still count as greater).
    const double scale = std::max(std::fabs(a), std::fabs(b));
    double difference = a - b;
    if (scale != 0.0 && std::isfinite(scale))
        difference /= scale;
    return difference > kRelativeTolerance;
}

bool strictly_lesser(double a, double b)
{
    if (a == b)
        return false;
    const double scale = std::min(a, b);
    double difference = a - b;
    if (scale != 0.0 && std::isfinite(scale))
        difference /= scale;
    return difference > kRelativeTolerance;
}

}  // namespace packing
