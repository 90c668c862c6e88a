/*
 * Extends the base class's JSON and text reports with the number of recursive calls; the base part
 * is produced first and the count added to it.
 */
#include "rectangle/knapsack/output.hpp"

#include "rectangle/opttools/report_label.hpp"

namespace knapsack {

nlohmann::json DynamicProgrammingPrimalDualOutput::to_json() const
{
    nlohmann::json result = Output::to_json();
    result["NumberOfRecursiveCalls"] = number_of_recursive_calls;
    return result;
}

void DynamicProgrammingPrimalDualOutput::format(std::ostream& os) const
{
    Output::format(os);
    opttools::write_label(os, "Number of recursive calls: ", format_width());
    os << number_of_recursive_calls << std::endl;
}

}  // namespace knapsack
