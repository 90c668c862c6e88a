/*
 * Builds and extends the linear program that column generation re-solves, and maps model columns
 * onto its rows. The constructor sets the row order, kept model rows first and LP cuts after them,
 * and translate relies on that order when it places a column's coefficients. Each append to the
 * main solver has a matching append to columns_, so an LP column index also finds the column it
 * stands for. The feasibility check builds a second solver from the same rows and leaves the first
 * untouched.
 */
#include "rectangle/columngeneration/detail/restricted_master.hpp"

#include "rectangle/columngeneration/column_checks.hpp"

#include <limits>
#include <stdexcept>
#include <string>

namespace columngeneration::detail {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Compares pointers, so an equal column held in another object does not count as fixed.
bool is_fixed(const ColumnGenerationData& data, const ColumnPtr& column)
{
    for (const auto& [fixed, value] : data.parameters.fixed_columns)
        if (fixed == column)
            return true;
    return false;
}

}  // namespace

void throw_unsolved_master(LinearProgrammingStatus status)
{
    if (status == LinearProgrammingStatus::Infeasible)
        throw std::logic_error("columngeneration::column_generation: infeasible relaxation solution.");
    throw std::runtime_error("columngeneration::column_generation: restricted master not solved to optimality ("
                             + std::string(status_name(status)) + ").");
}

bool usable_column(const ColumnGenerationData& data, const Column& column)
{
    for (const auto& [row, coefficient] : column.elements) {
        const auto r = static_cast<std::size_t>(row);
        if (data.row_map[r] < 0)
            return false;
        const Row& model_row = data.model.rows[r];
        // With fixed activity 3, upper bound 4 and coefficient 2, one copy reaches 5 and no other
        // column can bring the row back down. A continuous column passes, since it may enter at a
        // fraction.
        if (column.type == VariableType::Integer && model_row.coefficient_lower_bound >= 0
            && data.fixed_activity[r] + coefficient > model_row.upper_bound)
            return false;
    }
    return true;
}

RestrictedMaster::RestrictedMaster(ColumnGenerationData& data, bool phase_1)
    : data_(data),
      phase_1_(phase_1),
      row_lower_bounds_(data.kept_lower_bounds),
      row_upper_bounds_(data.kept_upper_bounds)
{
    row_lower_bounds_.insert(row_lower_bounds_.end(), data.cut_lower_bounds.begin(), data.cut_lower_bounds.end());
    row_upper_bounds_.insert(row_upper_bounds_.end(), data.cut_upper_bounds.begin(), data.cut_upper_bounds.end());
    // The solver is given these vectors as its rows, so the cut bounds must be appended first.
    solver_ = make_solver();
}

// The stop test holds a reference to the timer inside data_, so that data must outlive the solver.
std::unique_ptr<LinearProgrammingSolver> RestrictedMaster::make_solver() const
{
    std::unique_ptr<LinearProgrammingSolver> solver = make_linear_programming_solver(
        data_.parameters.linear_programming_solver, data_.model.objective_sense, row_lower_bounds_, row_upper_bounds_);
    // A master of many columns can take longer than the time left: the simplex looks at the
    // clock between its iterations.
    solver->set_stop_test([&timer = data_.parameters.timer] { return timer.needs_to_end(); });
    return solver;
}

RestrictedMaster::Translated RestrictedMaster::translate(const ColumnPtr& column) const
{
    Translated translated;
    for (const auto& [row, coefficient] : column->elements) {
        const std::int64_t kept = data_.row_map[static_cast<std::size_t>(row)];
        if (kept < 0)
            throw std::logic_error("");
        translated.rows.push_back(kept);
        translated.coefficients.push_back(coefficient);
    }
    for (std::size_t cut = 0; cut < data_.lp_cuts.size(); ++cut) {
        const double coefficient = data_.model.pricing_solver->coefficient(data_.lp_cuts[cut].cut, column);
        if (coefficient != 0) {
            // Cut rows follow the kept rows: with 5 kept rows, cut index 2 is LP row 7.
            translated.rows.push_back(data_.number_of_kept_rows() + static_cast<std::int64_t>(cut));
            translated.coefficients.push_back(coefficient);
        }
    }
    return translated;
}

void RestrictedMaster::add_dummy_columns()
{
    // The sign makes a positive dummy value costly in either sense. Real columns cost 0 in phase
    // 1, so an optimum of 0 means that no dummy is in use.
    const double objective = data_.maximize() ? -1.0 : 1.0;
    const auto add_dummy = [this, objective](std::size_t row, double bound) {
        solver_->add_column({static_cast<std::int64_t>(row)}, {bound}, objective, 0, kInfinity);
        columns_.push_back(nullptr);
        ++data_.output.number_of_columns;
    };
    // The coefficient is the bound itself: a lower bound of 3 gives 3 and an upper bound of -2
    // gives -2. Rows that accept activity 0 need no dummy.
    for (std::size_t row = 0; row < row_lower_bounds_.size(); ++row) {
        if (row_lower_bounds_[row] > 0)
            add_dummy(row, row_lower_bounds_[row]);
        if (row_upper_bounds_[row] < 0)
            add_dummy(row, row_upper_bounds_[row]);
    }
}

void RestrictedMaster::add_static_columns(const ColumnIdentitySet& excluded)
{
    std::vector<std::vector<std::int64_t>> rows;
    std::vector<std::vector<double>> coefficients;
    std::vector<double> objectives;
    std::vector<double> lower_bounds;
    std::vector<double> upper_bounds;
    for (const ColumnPtr& column : data_.model.columns) {
        // Row indices are read below, so a bad one must fail here rather than read astray.
        check_column(data_.model, *column);
        // Unusable columns must be dropped before translate, which throws on a row that the row
        // map leaves out.
        if (is_fixed(data_, column) || excluded.contains(column) || !usable_column(data_, *column))
            continue;
        columns_.push_back(column);
        Translated translated = translate(column);
        rows.push_back(std::move(translated.rows));
        coefficients.push_back(std::move(translated.coefficients));
        objectives.push_back(phase_1_ ? 0.0 : column->objective_coefficient);
        lower_bounds.push_back(column->lower_bound);
        upper_bounds.push_back(column->upper_bound);
        ++data_.output.number_of_columns;
    }
    // The batch has the order in which columns_ was filled, which keeps the indices aligned.
    solver_->add_columns(rows, coefficients, objectives, lower_bounds, upper_bounds);
}

void RestrictedMaster::add_column(const ColumnPtr& column)
{
    // Translating first means that a throw leaves the solver, columns_ and added_ as they were.
    const Translated translated = translate(column);
    solver_->add_column(translated.rows, translated.coefficients, phase_1_ ? 0.0 : column->objective_coefficient, 0,
                        kInfinity);
    columns_.push_back(column);
    added_.insert(column);
    ++data_.output.number_of_columns;
}

bool RestrictedMaster::feasible_without_dummies(const std::vector<ColumnPtr>& columns) const
{
    const std::unique_ptr<LinearProgrammingSolver> solver = make_solver();
    for (const ColumnPtr& column : columns) {
        const Translated translated = translate(column);
        // Bounds must match those in the master, or the check would answer for a different
        // program.
        const bool added_alone = contains(column);
        solver->add_column(translated.rows, translated.coefficients, 0, added_alone ? 0.0 : column->lower_bound,
                           added_alone ? kInfinity : column->upper_bound);
    }
    const LinearProgrammingStatus status = solver->solve();
    if (status == LinearProgrammingStatus::Optimal)
        return true;
    // Infeasibility is an ordinary answer here, not the error that throw_unsolved_master makes of
    // it.
    if (status == LinearProgrammingStatus::Infeasible || data_.parameters.timer.needs_to_end())
        return false;
    throw_unsolved_master(status);
}

}  // namespace columngeneration::detail
