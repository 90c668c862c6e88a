/*
 * Prints a value, its total and the percentage they make, for floating-point and integer pairs.
 */
#include "rectangle/packing/ratio.hpp"

namespace packing {

std::ostream& operator<<(std::ostream& os, const RatioD& ratio)
{
    return os << ratio.value << " / " << ratio.total << " (" << ratio.value / ratio.total * 100 << "%)";
}

std::ostream& operator<<(std::ostream& os, const RatioI& ratio)
{
    // Converted before dividing: 1 of 4 gives 25, where integer division would give 0.
    const double percentage = static_cast<double>(ratio.value) / static_cast<double>(ratio.total) * 100;
    return os << ratio.value << " / " << ratio.total << " (" << percentage << "%)";
}

}  // namespace packing
