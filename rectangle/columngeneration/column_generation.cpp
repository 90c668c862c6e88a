/*
 * Solves the relaxation in rounds, each a feasibility phase followed by an optimality phase, with
 * a cut added between rounds. Before the first round, the fixed columns are turned into row
 * activities, and the rows they saturate are left out. One ColumnGenerationData object carries
 * rows, pool, cuts and starting columns from step to step. The loop ends on a stop request, a
 * closed gap, the cutoff, the round limit or when no further cut is added.
 */
#include "rectangle/columngeneration/column_generation.hpp"

#include "rectangle/columngeneration/algorithm_formatter.hpp"
#include "rectangle/columngeneration/column_checks.hpp"
#include "rectangle/columngeneration/detail/column_generation_data.hpp"
#include "rectangle/columngeneration/detail/column_generation_phase.hpp"
#include "rectangle/columngeneration/detail/cutting_planes.hpp"
#include "rectangle/columngeneration/detail/restricted_master.hpp"

#include <limits>

namespace columngeneration {
namespace detail {

bool gap_closed(const ColumnGenerationData& data)
{
    const ColumnGenerationOutput& output = data.output;
    if (output.solution.feasible()) {
        const double value = output.solution.objective_value();
        return data.maximize() ? value >= output.bound - kTolerance : value <= output.bound + kTolerance;
    }
    // With no solution, an exact comparison is enough because the worst value is an infinity, not
    // a computed number.
    return output.bound == data.worst_value();
}

bool cutoff_reached(const ColumnGenerationData& data)
{
    const double cutoff = data.parameters.objective_cutoff;
    // An infinite cutoff means none; without this test a maximisation would stop at once, since
    // its bound is always at most +inf.
    if (cutoff == std::numeric_limits<double>::infinity())
        return false;
    return data.maximize() ? data.output.bound <= cutoff + kTolerance : data.output.bound >= cutoff - kTolerance;
}

namespace {

void compute_fixed_activity(ColumnGenerationData& data)
{
    data.fixed_activity.assign(data.model.rows.size(), 0.0);
    for (const auto& [column, value] : data.parameters.fixed_columns) {
        // Checked before the loop below uses the row numbers as unchecked vector indices.
        check_column(data.model, *column);
        for (const auto& [row, coefficient] : column->elements)
            data.fixed_activity[static_cast<std::size_t>(row)] += value * coefficient;
        data.fixed_objective += value * column->objective_coefficient;
    }
}

// Leaves out of the masters the rows that the fixed columns saturate. False when the fixed
// columns already overfill a row.
bool reduce_rows(ColumnGenerationData& data)
{
    const std::vector<Row>& rows = data.model.rows;
    data.row_map.assign(rows.size(), -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const double activity = data.fixed_activity[r];
        // With no negative coefficients, further columns can only add activity. For an upper bound
        // of 1 and a tolerance of 0.001, an activity of 1.5 is infeasible, 1 drops the row, and
        // 0.4 keeps it with 0.6 left.
        if (row.coefficient_lower_bound >= 0) {
            if (activity > row.upper_bound + row.tolerance)
                return false;
            if (!(activity < row.upper_bound - row.tolerance))
                continue;
        }
        // The index is read before the push below, while the count still equals the new row's
        // position.
        data.row_map[r] = data.number_of_kept_rows();
        data.kept_rows.push_back(static_cast<std::int64_t>(r));
        data.kept_lower_bounds.push_back(row.lower_bound - activity);
        data.kept_upper_bounds.push_back(row.upper_bound - activity);
    }
    return true;
}

void fill_column_pool(ColumnGenerationData& data)
{
    for (const ColumnPtr& column : data.parameters.column_pool) {
        check_column(data.model, *column);
        if (usable_column(data, *column))
            data.column_pool.insert(column);
    }
}

// After a phase, the next masters start from the initial columns and the pool columns of
// the relaxation solution.
void carry_relaxation_columns(ColumnGenerationData& data)
{
    // The assignment discards the previous phase's list, so columns do not pile up across phases.
    data.columns_to_add = data.parameters.initial_columns;
    for (const auto& [column, value] : data.output.relaxation_solution.columns())
        if (data.column_pool.contains(column))
            data.columns_to_add.push_back(column);
}

void finish(ColumnGenerationData& data)
{
    // The cuts are copied before end(), which writes the output to JSON.
    data.output.cuts.clear();
    for (const LpCut& lp_cut : data.lp_cuts)
        data.output.cuts.push_back(lp_cut.cut);
    data.formatter.end();
}

}  // namespace
}  // namespace detail

ColumnGenerationOutput column_generation(const Model& model, const ColumnGenerationParameters& parameters)
{
    using namespace detail;
    ColumnGenerationOutput output(model);
    AlgorithmFormatter formatter(model, parameters, output);
    formatter.start("Column generation");
    formatter.print_header();

    ColumnGenerationData data{model, parameters, output, formatter};
    // Must precede reduce_rows, which reads these activities.
    compute_fixed_activity(data);
    if (!reduce_rows(data)) {
        // The fixed columns alone violate a row: the problem is infeasible.
        formatter.update_bound(data.worst_value());
        return output;
    }
    fill_column_pool(data);
    for (const CutPtr& cut : parameters.initial_cuts)
        data.lp_cuts.push_back(LpCut{cut, -data.worst_value()});
    data.columns_to_add = parameters.initial_columns;
    data.reference_value = data.worst_value();

    // The counter is a reference into data, so the called steps see the current round; round 0
    // runs before any cut is separated.
    for (std::int64_t& j = data.cutting_plane_iteration;; ++j) {
        if (j > 0) {
            formatter.print_cutting_plane_header(j);
            parameters.cutting_plane_callback(j);
        }
        // Repeated each round because the cut list may have grown since the last one.
        compute_cut_residual_bounds(data);
        for (const bool phase_1 : {true, false}) {
            formatter.print_phase_header(phase_1);
            parameters.phase_callback(phase_1);
            const PhaseResult result = column_generation_phase(data, phase_1);
            if (result.stopped) {
                finish(data);
                return output;
            }
            carry_relaxation_columns(data);
            // An infeasible first phase skips the optimality phase but still reaches the stopping
            // tests below.
            if (phase_1 && result.infeasible)
                break;
        }
        if (output.relaxation_solution_is_feasible)
            data.reference_value = output.relaxation_solution_value;
        if (gap_closed(data) || cutoff_reached(data) || parameters.cutting_planes == ActivationMode::Never)
            break;
        // A limit of -1 means none. With a limit of 2, rounds 0, 1 and 2 run, so at most two
        // follow the initial one.
        if (parameters.maximum_number_of_cutting_plane_iterations != -1
            && j >= parameters.maximum_number_of_cutting_plane_iterations)
            break;
        if (!add_violated_cut(data))
            break;
    }
    finish(data);
    return output;
}

}  // namespace columngeneration
