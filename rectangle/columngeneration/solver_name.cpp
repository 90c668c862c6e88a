/*
 * Reads and prints solver names as words, with both operators sharing one table so that they agree
 * on the spelling.
 */
#include "rectangle/columngeneration/solver_name.hpp"

#include "rectangle/packing/detail/enum_words.hpp"

namespace columngeneration {
namespace {

using Words = packing::detail::EnumWords<SolverName>;

// Each entry ties an enumerator to its printed word and the spellings listed for reading. A new
// solver needs an entry and a larger array size.
constexpr std::array<Words, 5> kSolverNameWords{{
    {SolverName::CLP, "CLP", {"CLP", "clp", ""}},
    {SolverName::Highs, "Highs", {"Highs", "highs", ""}},
    {SolverName::CPLEX, "CPLEX", {"CPLEX", "cplex", ""}},
    {SolverName::Xpress, "Xpress", {"Xpress", "xpress", ""}},
    {SolverName::Knitro, "Knitro", {"Knitro", "knitro", ""}},
}};

}  // namespace

std::istream& operator>>(std::istream& is, SolverName& solver_name)
{
    return packing::detail::read_enum_word(is, solver_name, kSolverNameWords);
}

std::ostream& operator<<(std::ostream& os, SolverName solver_name)
{
    return packing::detail::print_enum_word(os, solver_name, kSolverNameWords);
}

}  // namespace columngeneration
