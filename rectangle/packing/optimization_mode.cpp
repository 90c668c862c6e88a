/*
 * Lets a stream extraction set an optimisation mode by looking the word up in one constant table
 * through the shared enum reader.
 */
#include "rectangle/packing/optimization_mode.hpp"

#include "rectangle/packing/detail/enum_words.hpp"

namespace packing {
namespace {

using Words = detail::EnumWords<OptimizationMode>;

// The row count is part of the array type, so adding a mode means adding its row and raising the
// count together.
constexpr std::array<Words, 4> kOptimizationModeWords{{
    {OptimizationMode::Anytime, "Anytime", {"anytime", "Anytime", ""}},
    {OptimizationMode::NotAnytime, "NotAnytime", {"not-anytime", "NotAnytime", ""}},
    {OptimizationMode::NotAnytimeDeterministic, "NotAnytimeDeterministic",
     {"not-anytime-deterministic", "NotAnytimeDeterministic", ""}},
    {OptimizationMode::NotAnytimeSequential, "NotAnytimeSequential",
     {"not-anytime-sequential", "NotAnytimeSequential", ""}},
}};

}  // namespace

std::istream& operator>>(std::istream& is, OptimizationMode& optimization_mode)
{
    return detail::read_enum_word(is, optimization_mode, kOptimizationModeWords);
}

}  // namespace packing
