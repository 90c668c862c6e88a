/*
 * Writes the settings of a run as labelled text lines and as a JSON object, in layers that follow
 * the inheritance. Each format and to_json calls its direct base first and then adds its own
 * settings, so a new shared setting belongs in the lowest layer that owns it. Containers are
 * reported by their size alone, and the callbacks are left out. A setting has to be added to
 * format and to_json separately, since neither is derived from the other.
 */
#include "rectangle/columngeneration/parameters.hpp"

#include "rectangle/opttools/report_label.hpp"

#include <type_traits>

namespace columngeneration {
namespace {

// Turns an enumerator into its underlying integer for the JSON, so reordering or renumbering an
// enum changes the meaning of documents already written.
template <typename Enum>
std::underlying_type_t<Enum> number_of(Enum value)
{
    return static_cast<std::underlying_type_t<Enum>>(value);
}

}  // namespace

void Parameters::format(std::ostream& os) const
{
    // The base call is qualified to avoid recursion, yet the object keeps its own type, so a
    // virtual format_width called from there already returns the width of the most derived class.
    opttools::Parameters::format(os);
    // The width is 41 for a plain Parameters, but 45 or 39 when a derived format calls this one,
    // which keeps all the lines of one report aligned.
    const int width = format_width();
    opttools::write_label(os, "Number of columns in the column pool: ", width);
    os << column_pool.size() << std::endl;
    opttools::write_label(os, "Number of initial columns: ", width);
    os << initial_columns.size() << std::endl;
    opttools::write_label(os, "Number of fixed columns: ", width);
    os << fixed_columns.size() << std::endl;
    opttools::write_label(os, "Number of branching decisions: ", width);
    os << branching_decisions.size() << std::endl;
    opttools::write_label(os, "Number of initial cuts: ", width);
    os << initial_cuts.size() << std::endl;
    opttools::write_label(os, "Internal diving: ", width);
    os << internal_diving << std::endl;
    opttools::write_label(os, "Cutting planes: ", width);
    os << cutting_planes << std::endl;
    opttools::write_label(os, "Rounding heuristic: ", width);
    os << rounding_heuristic << std::endl;
}

nlohmann::json Parameters::to_json() const
{
    // Starts from the base object and merges into it; a key used in both layers would end with the
    // value given here.
    nlohmann::json json = opttools::Parameters::to_json();
    json.update({
        {"NumberOfColumnsInTheColumnPool", column_pool.size()},
        {"NumberOfInitialColumns", initial_columns.size()},
        {"NumberOfFixedColumns", fixed_columns.size()},
        {"NumberOfBranchingDecisions", branching_decisions.size()},
        {"NumberOfInitialCuts", initial_cuts.size()},
        {"InternalDiving", number_of(internal_diving)},
        {"CuttingPlanes", number_of(cutting_planes)},
        {"RoundingHeuristic", number_of(rounding_heuristic)},
    });
    return json;
}

void ColumnGenerationParameters::format(std::ostream& os) const
{
    Parameters::format(os);
    const int width = format_width();
    opttools::write_label(os, "Linear programming solver: ", width);
    // The stream operator prints the solver's word here, while to_json stores its number under
    // SolverName.
    os << linear_programming_solver << std::endl;
    opttools::write_label(os, "Static Wentges smoothing parameter: ", width);
    os << static_wentges_smoothing_parameter << std::endl;
    opttools::write_label(os, "Static directional smoothing parameter: ", width);
    os << static_directional_smoothing_parameter << std::endl;
    opttools::write_label(os, "Self-adjusting Wentges smoothing: ", width);
    // Converted to 1 or 0 so that the text does not depend on the boolalpha flag of os; to_json
    // keeps the flags as booleans.
    os << (self_adjusting_wentges_smoothing ? 1 : 0) << std::endl;
    opttools::write_label(os, "Automatic directional smoothing: ", width);
    os << (automatic_directional_smoothing ? 1 : 0) << std::endl;
    opttools::write_label(os, "Maximum number of iterations: ", width);
    // Printed as stored, so a run without a limit shows -1.
    os << maximum_number_of_iterations << std::endl;
    opttools::write_label(os, "Maximum number of cutting-plane iterations: ", width);
    os << maximum_number_of_cutting_plane_iterations << std::endl;
    opttools::write_label(os, "Objective cutoff: ", width);
    os << objective_cutoff << std::endl;
    opttools::write_label(os, "Optimality tolerance: ", width);
    os << optimality_tolerance << std::endl;
    opttools::write_label(os, "Tabu size: ", width);
    os << tabu.size() << std::endl;
    opttools::write_label(os, "Rounding heuristic infeasibility threshold: ", width);
    os << rounding_heuristic_infeasibility_threshold << std::endl;
}

nlohmann::json ColumnGenerationParameters::to_json() const
{
    nlohmann::json json = Parameters::to_json();
    // An infinite objective_cutoff, which is the default, is dumped by nlohmann::json as null,
    // while the text report shows inf. A reader of the JSON has to take null as no cutoff.
    json.update({
        {"SolverName", number_of(linear_programming_solver)},
        {"StaticWentgesSmoothingParameter", static_wentges_smoothing_parameter},
        {"StaticDirectionalSmoothingParameter", static_directional_smoothing_parameter},
        {"SelfAdjustingWentgesSmoothing", self_adjusting_wentges_smoothing},
        {"AutomaticDirectionalSmoothing", automatic_directional_smoothing},
        {"MaximumNumberOfIterations", maximum_number_of_iterations},
        {"MaximumNumberOfCuttingPlaneIterations", maximum_number_of_cutting_plane_iterations},
        {"ObjectiveCutoff", objective_cutoff},
        {"OptimalityTolerance", optimality_tolerance},
        {"TabuSize", tabu.size()},
        {"RoundingHeuristicInfeasibilityThreshold", rounding_heuristic_infeasibility_threshold},
    });
    return json;
}

void LimitedDiscrepancySearchParameters::format(std::ostream& os) const
{
    // Writes the shared settings first. The nested column_generation_parameters are not written by
    // this class; they have their own format and to_json.
    Parameters::format(os);
    const int width = format_width();
    opttools::write_label(os, "Discrepancy limit: ", width);
    os << discrepancy_limit << std::endl;
    opttools::write_label(os, "Automatic stop: ", width);
    os << (automatic_stop ? 1 : 0) << std::endl;
    opttools::write_label(os, "Continue until feasible: ", width);
    os << (continue_until_feasible ? 1 : 0) << std::endl;
}

nlohmann::json LimitedDiscrepancySearchParameters::to_json() const
{
    nlohmann::json json = Parameters::to_json();
    // The default discrepancy_limit is infinite and so appears as null in the dumped JSON.
    json.update({
        {"DiscrepancyLimit", discrepancy_limit},
        {"AutomaticStop", automatic_stop},
        {"ContinueUntilFeasible", continue_until_feasible},
    });
    return json;
}

}  // namespace columngeneration
