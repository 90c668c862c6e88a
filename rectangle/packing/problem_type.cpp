/*
 * Prints a problem type as its enumerator's name, found in one constant table by the shared enum
 * printer.
 */
#include "rectangle/packing/problem_type.hpp"

#include "rectangle/packing/detail/enum_words.hpp"

namespace packing {
namespace {

using Words = detail::EnumWords<ProblemType>;

// The word lists stay empty because the table is used for printing alone, which needs just the
// name.
constexpr std::array<Words, 6> kProblemTypeWords{{
    {ProblemType::RectangleGuillotine, "RectangleGuillotine", {}},
    {ProblemType::Rectangle, "Rectangle", {}},
    {ProblemType::OneDimensional, "OneDimensional", {}},
    {ProblemType::Box, "Box", {}},
    {ProblemType::BoxStacks, "BoxStacks", {}},
    {ProblemType::Irregular, "Irregular", {}},
}};

}  // namespace

std::ostream& operator<<(std::ostream& os, ProblemType problem_type)
{
    return detail::print_enum_word(os, problem_type, kProblemTypeWords);
}

}  // namespace packing
