#pragma once

#include "rectangle/columngeneration/activation_mode.hpp"
#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/opttools/parameters.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace columngeneration {

class Output;
class ColumnGenerationOutput;

// Settings shared by column generation and the searches over it: the columns and cuts a run
// starts from, the columns it must respect, and whom to tell about new solutions and bounds.
class Parameters : public opttools::Parameters {
public:
    int format_width() const override { return 41; }
    void format(std::ostream& os) const override;
    nlohmann::json to_json() const override;

    std::function<void(const Output&)> new_solution_callback = [](const Output&) {};
    std::function<void(const Output&)> new_bound_callback = [](const Output&) {};
    // Columns the run may draw from without pricing them again.
    std::vector<ColumnPtr> column_pool;
    // Columns that enter the first restricted master.
    std::vector<ColumnPtr> initial_columns;
    // Columns held at a value; their activity is taken out of the rows.
    ColumnValues fixed_columns;
    BranchingDecisions branching_decisions;
    std::vector<CutPtr> initial_cuts;
    ActivationMode internal_diving = ActivationMode::Never;
    ActivationMode cutting_planes = ActivationMode::Never;
    ActivationMode rounding_heuristic = ActivationMode::Never;
};

class ColumnGenerationParameters : public Parameters {
public:
    int format_width() const override { return 45; }
    void format(std::ostream& os) const override;
    nlohmann::json to_json() const override;

    SolverName linear_programming_solver = SolverName::CLP;
    // -1: no limit.
    std::int64_t maximum_number_of_iterations = -1;
    std::int64_t maximum_number_of_cutting_plane_iterations = -1;
    // The run ends once its bound reaches this value; +inf: none.
    double objective_cutoff = std::numeric_limits<double>::infinity();
    // A column improves the master when its reduced cost beats 0 by more than this.
    double optimality_tolerance = 0;
    std::function<void(const ColumnGenerationOutput&)> iteration_callback = [](const ColumnGenerationOutput&) {};
    // Called with true for the feasibility phase, false for the optimality phase.
    std::function<void(bool)> phase_callback = [](bool) {};
    std::function<void(std::int64_t)> cutting_plane_callback = [](std::int64_t) {};
    double static_wentges_smoothing_parameter = 0;
    bool self_adjusting_wentges_smoothing = false;
    double static_directional_smoothing_parameter = 0;
    bool automatic_directional_smoothing = false;
    // Columns that must not enter a master again.
    ColumnIdentitySet tabu;
    double rounding_heuristic_infeasibility_threshold = 0.2;
};

class LimitedDiscrepancySearchParameters : public Parameters {
public:
    int format_width() const override { return 39; }
    void format(std::ostream& os) const override;
    nlohmann::json to_json() const override;

    double discrepancy_limit = std::numeric_limits<double>::infinity();
    bool automatic_stop = false;
    bool continue_until_feasible = false;
    bool prune_by_bound = false;
    // The template from which the run of every node is configured.
    ColumnGenerationParameters column_generation_parameters;
};

}  // namespace columngeneration
