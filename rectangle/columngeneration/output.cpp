/*
 * Turns the results of a run into a text report and a JSON object, and derives the gaps that both
 * show from the best solution and the bound. The two derived classes run the Output version of
 * to_json or format first and then add their own entries. The optimisation sense is read through
 * the solution's model pointer, so the Model must outlive an output made for it, copies included.
 */
#include "rectangle/columngeneration/output.hpp"

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/opttools/report_label.hpp"

#include <limits>
#include <sstream>

namespace columngeneration {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A fresh stream gives six significant digits whatever the state of the caller's stream: 1234567
// becomes 1.23457e+06. Infinity becomes the text inf.
std::string default_text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// One report line: the label padded to the record's width, the value, a newline and a flush.
struct ReportLine {
    std::ostream& os;
    int width;

    template <typename Value>
    void operator()(const char* label, const Value& value) const
    {
        opttools::write_label(os, label, width);
        os << value << std::endl;
    }
};

bool maximising(const Output& output) { return output.solution.model().objective_sense == ObjectiveSense::Maximize; }

}  // namespace

// Both solutions are built without columns, so each row activity is 0. Such a solution is feasible
// with value 0 when all rows admit 0, and infeasible when, say, a row has lower bound 1. The bound
// starts at the end that excludes nothing: +inf when maximising, -inf when minimising.
Output::Output(const Model& model)
    : solution(SolutionBuilder(model).build()),
      bound(model.objective_sense == ObjectiveSense::Maximize ? kInfinity : -kInfinity),
      relaxation_solution(SolutionBuilder(model).build())
{
}

std::string Output::value_text() const
{
    if (solution.feasible())
        return default_text(solution.objective_value());
    return maximising(*this) ? "-inf" : "inf";
}

double Output::absolute_gap() const
{
    if (!solution.feasible())
        return kInfinity;
    // The order of the subtraction follows the sense, so a bound on its proper side gives a gap of
    // at least 0: minimising with value 110 and bound 100 gives 10, and so does maximising with
    // value 90 and bound 100.
    return maximising(*this) ? bound - solution.objective_value() : solution.objective_value() - bound;
}

double Output::relative_gap() const
{
    if (!solution.feasible() || bound == 0)
        return kInfinity;
    // The sign of the bound carries over: minimising with value -90 and bound -100 gives 10 / -100
    // = -0.1.
    return absolute_gap() / bound;
}

nlohmann::json Output::to_json() const
{
    // The gaps are stored as numbers, and nlohmann::json dumps an infinite number as null; Value
    // and Bound are stored as text and keep inf. The relative gap is a ratio here, 0.1 where
    // format prints 10.
    return nlohmann::json{
        {"Value", value_text()},
        {"Bound", default_text(bound)},
        {"AbsoluteOptimalityGap", absolute_gap()},
        {"RelativeOptimalityGap", relative_gap()},
        {"Time", time},
        {"ColumnGenerationTime", column_generation_time},
        {"PricingTime", pricing_time},
        {"DualPricingTime", dual_pricing_time},
        {"ColumnPoolSearchTime", column_pool_search_time},
        {"SeparationTime", separation_time},
        {"LpTime", linear_programming_time},
        {"RoundingHeuristicTime", rounding_heuristic_time},
        {"DummyFreeVerificationTime", dummy_free_verification_time},
        {"LpConstructionTime", lp_construction_time},
        {"NumberOfColumnGenerationIterations", number_of_column_generation_iterations},
    };
}

void Output::format(std::ostream& os) const
{
    // format_width is virtual, so when a derived class calls this method the shared lines take
    // that class's width and align with the lines it adds.
    const ReportLine line{os, format_width()};
    line("Value: ", value_text());
    // Printed with the precision set on os, whereas value_text has already cut the value to six
    // digits.
    line("Bound: ", bound);
    line("Absolute optimality gap: ", absolute_gap());
    line("Relative optimality gap (%): ", relative_gap() * 100);
    line("Time: ", time);
    line("Column generation time: ", column_generation_time);
    line("Pricing time: ", pricing_time);
    line("Dual pricing time: ", dual_pricing_time);
    line("Column pool search time: ", column_pool_search_time);
    line("Separation time: ", separation_time);
    line("Linear programming time: ", linear_programming_time);
    line("Rounding heuristic time: ", rounding_heuristic_time);
    line("Dummy-free verification time: ", dummy_free_verification_time);
    line("LP construction time: ", lp_construction_time);
    line("Number of CG iterations: ", number_of_column_generation_iterations);
    line("Number of new columns: ", columns.size());
}

nlohmann::json ColumnGenerationOutput::to_json() const
{
    // The qualified call runs the base version; an unqualified one would call this override again
    // without end. The update below replaces the value of a key that is already present.
    nlohmann::json object = Output::to_json();
    object.update({
        {"RelaxationSolutionIsFeasible", relaxation_solution_is_feasible},
        {"NumberOfPricings", number_of_pricings},
        {"NumberOfFirstTryPricings", number_of_first_try_pricings},
        {"NumberOfMispricings", number_of_mispricings},
        {"NumberOfNoStabPricings", number_of_no_stab_pricings},
        {"NumberOfDualPricings", number_of_dual_pricings},
        {"NumberOfCuttingPlaneIterations", number_of_cutting_plane_iterations},
        {"NumberOfCuts", cuts.size()},
    });
    return object;
}

void ColumnGenerationOutput::format(std::ostream& os) const
{
    Output::format(os);
    const ReportLine line{os, format_width()};
    // Printed as 1 or 0 whatever the boolalpha flag of os; the JSON holds a boolean.
    line("Relaxation solution is feasible: ", relaxation_solution_is_feasible ? 1 : 0);
    line("Number of pricings: ", number_of_pricings);
    line("Number of first-try pricings: ", number_of_first_try_pricings);
    line("Number of mispricings: ", number_of_mispricings);
    line("Number of no-stab pricings: ", number_of_no_stab_pricings);
    line("Number of dual pricings: ", number_of_dual_pricings);
    line("Number of cutting-plane iterations: ", number_of_cutting_plane_iterations);
    line("Number of cuts: ", cuts.size());
}

// Solution cannot be default-constructed, so the root relaxation also starts as a built solution
// without columns.
LimitedDiscrepancySearchOutput::LimitedDiscrepancySearchOutput(const Model& model)
    : Output(model), root_relaxation_solution(SolutionBuilder(model).build())
{
}

nlohmann::json LimitedDiscrepancySearchOutput::to_json() const
{
    nlohmann::json object = Output::to_json();
    object.update({
        {"NumberOfNodes", number_of_nodes},
        {"MaximumDepth", maximum_depth},
        {"MaximumDiscrepancy", maximum_discrepancy},
        {"NumberOfRootCuts", root_cuts.size()},
    });
    return object;
}

void LimitedDiscrepancySearchOutput::format(std::ostream& os) const
{
    Output::format(os);
    const ReportLine line{os, format_width()};
    line("Number of nodes: ", number_of_nodes);
    line("Maximum depth: ", maximum_depth);
    line("Maximum discrepancy: ", maximum_discrepancy);
    line("Number of root cuts: ", root_cuts.size());
}

}  // namespace columngeneration
