#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace packing {

// What an optimisation minimises or maximises.
enum class Objective : std::int32_t {
    BinPacking = 0,
    BinPackingWithLeftovers = 1,
    OpenDimensionX = 2,
    OpenDimensionY = 3,
    OpenDimensionZ = 4,
    OpenDimensionXY = 5,
    Knapsack = 6,
    VariableSizedBinPacking = 7,
    SequentialOneDimensionalRectangleSubproblem = 8,
    Feasibility = 9,
    BinPackingCuttingCost = 10,
};

// Reads one word ("bin-packing", "BinPacking" or "BPP", and so on); an unknown word sets the
// stream's fail state and leaves the value unchanged.
std::istream& operator>>(std::istream& is, Objective& objective);
std::ostream& operator<<(std::ostream& os, Objective objective);

}  // namespace packing
