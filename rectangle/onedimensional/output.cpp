/*
 * Reports a one-dimensional result, as JSON with the bounds of all three objectives or as text
 * with only the bound that belongs to the instance's objective.
 */
#include "rectangle/onedimensional/output.hpp"

#include "rectangle/packing/report_lines.hpp"

namespace packing::onedimensional {

nlohmann::json Output::to_json() const
{
    nlohmann::json json_output = packing::Output<Instance, Solution>::to_json();
    // Stays infinite until some algorithm proves a bound; the JSON library writes a non-finite
    // number as null.
    json_output["KnapsackBound"] = knapsack_bound;
    json_output["BinPackingBound"] = bin_packing_bound;
    json_output["VariableSizedBinPackingBound"] = variable_sized_bin_packing_bound;
    json_output["IsProvenInfeasible"] = is_proven_infeasible;
    return json_output;
}

void Output::format(std::ostream& os) const
{
    const int width = format_width();
    write_label(os, "Time (s): ", width);
    os << time << std::endl;
    write_label(os, "Is proven infeasible: ", width);
    os << (is_proven_infeasible ? 1 : 0) << std::endl;

    const Solution& best = solution_pool.best();
    // The objective is read from the best solution's instance, which pairs each bound with the
    // matching value: bins, profit or cost. Other objectives print just the time and the
    // infeasibility flag.
    switch (best.instance().objective()) {
    case Objective::BinPacking:
        print_bounds(os, width, best.number_of_bins(), bin_packing_bound);
        break;
    case Objective::Knapsack:
        print_bounds(os, width, best.profit(), knapsack_bound);
        break;
    case Objective::VariableSizedBinPacking:
        print_bounds(os, width, best.cost(), variable_sized_bin_packing_bound);
        break;
    default:
        break;
    }
}

}  // namespace packing::onedimensional
