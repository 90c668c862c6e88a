#include "rectangle/packing/powers_of_two.hpp"

namespace packing {

double largest_power_of_two_not_above(double x)
{
    // Not written as "x < 1": halving could never reach a value at or below 0.
    if (x > 0.0 && x < 1.0) {
        double power = 1.0;
        while (power > x)
            power /= 2.0;
        return power;
    }
    if (x > 2.0) {
        double power = 1.0;
        while (power * 2.0 < x)
            power *= 2.0;
        return power;
    }
    return 1.0;
}

}  // namespace packing
