/*
 * Writes the parameters of the primal-dual algorithm and of the break-solution algorithms, as
 * labelled text and as JSON. Each method starts from the base class's report and adds its own
 * entries; the text labels use the width given by format_width.
 */
#include "rectangle/knapsack/parameters.hpp"

#include "rectangle/opttools/report_label.hpp"

namespace knapsack {

void DynamicProgrammingPrimalDualParameters::format(std::ostream& os) const
{
    Parameters::format(os);
    const int width = format_width();
    opttools::write_label(os, "Greedy: ", width);
    os << (greedy ? 1 : 0) << std::endl;
    opttools::write_label(os, "Pairing: ", width);
    os << (pairing ? 1 : 0) << std::endl;
    opttools::write_label(os, "Partial solution size: ", width);
    os << partial_solution_size << std::endl;
}

nlohmann::json DynamicProgrammingPrimalDualParameters::to_json() const
{
    nlohmann::json json = Parameters::to_json();
    // merge_patch replaces keys that already exist and would delete a key given as null; these
    // values are never null.
    json.merge_patch({{"Greedy", greedy}, {"Pairing", pairing}, {"PartialSolutionSize", partial_solution_size}});
    return json;
}

void BreakSolutionParameters::format(std::ostream& os) const
{
    Parameters::format(os);
    const int width = format_width();
    opttools::write_label(os, "Has full sort: ", width);
    // A sort is reported by its presence alone, not by its contents.
    os << (full_sort != nullptr ? 1 : 0) << std::endl;
    opttools::write_label(os, "Has partial sort: ", width);
    os << (partial_sort != nullptr ? 1 : 0) << std::endl;
}

nlohmann::json BreakSolutionParameters::to_json() const
{
    nlohmann::json json = Parameters::to_json();
    json.merge_patch({{"HasFullSort", full_sort != nullptr}, {"HasPartialSort", partial_sort != nullptr}});
    return json;
}

}  // namespace knapsack
