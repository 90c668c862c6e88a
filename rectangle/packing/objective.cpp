/*
 * Reads and prints objectives through one table, so the two directions cannot drift apart. Each
 * printed name is also among the accepted words of its row, so printed output can be read back.
 */
#include "rectangle/packing/objective.hpp"

#include "rectangle/packing/detail/enum_words.hpp"

namespace packing {
namespace {

using Words = detail::EnumWords<Objective>;

// Rows are searched by value or by word, so their order is free, but a word must not appear in two
// rows because the first match wins. An enumerator without a row would print nothing and could not
// be read. The array size has to grow with the rows.
constexpr std::array<Words, 11> kObjectiveWords{{
    {Objective::BinPacking, "BinPacking", {"bin-packing", "BinPacking", "BPP"}},
    {Objective::BinPackingWithLeftovers, "BinPackingWithLeftovers",
     {"bin-packing-with-leftovers", "BinPackingWithLeftovers", "BPPL"}},
    {Objective::OpenDimensionX, "OpenDimensionX", {"open-dimension-x", "OpenDimensionX", "ODX"}},
    {Objective::OpenDimensionY, "OpenDimensionY", {"open-dimension-y", "OpenDimensionY", "ODY"}},
    {Objective::OpenDimensionZ, "OpenDimensionZ", {"open-dimension-z", "OpenDimensionZ", "ODZ"}},
    {Objective::OpenDimensionXY, "OpenDimensionXY", {"open-dimension-xy", "OpenDimensionXY", "ODXY"}},
    {Objective::Knapsack, "Knapsack", {"knapsack", "Knapsack", "KP"}},
    {Objective::VariableSizedBinPacking, "VariableSizedBinPacking",
     {"variable-sized-bin-packing", "VariableSizedBinPacking", "VBPP"}},
    {Objective::SequentialOneDimensionalRectangleSubproblem, "SequentialOneDimensionalRectangleSubproblem",
     {"sequential-onedimensional-rectangle-subproblem", "SequentialOneDimensionalRectangleSubproblem", "BDRS"}},
    {Objective::Feasibility, "Feasibility", {"feasibility", "Feasibility", "F"}},
    {Objective::BinPackingCuttingCost, "BinPackingCuttingCost",
     {"bin-packing-cutting-cost", "BinPackingCuttingCost", "BPPCC"}},
}};

}  // namespace

std::istream& operator>>(std::istream& is, Objective& objective)
{
    // "VBPP" stores `VariableSizedBinPacking`, while "vbpp" matches no row and fails the stream.
    return detail::read_enum_word(is, objective, kObjectiveWords);
}

std::ostream& operator<<(std::ostream& os, Objective objective)
{
    // The long name is printed whichever word was read: "ODXY" comes back as "OpenDimensionXY".
    return detail::print_enum_word(os, objective, kObjectiveWords);
}

}  // namespace packing
