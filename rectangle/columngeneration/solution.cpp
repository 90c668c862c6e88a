/*
 * Collects column values, then derives from them the row activities, the feasibility flags and the
 * objective value of a Solution. Values are gathered through add_column, and nothing is derived
 * until build runs. The finished Solution points to its model rather than copying it, so format
 * reads row names and bounds from the model as it is at that moment.
 */
#include "rectangle/columngeneration/solution.hpp"

#include "rectangle/columngeneration/model.hpp"

#include <cmath>
#include <iomanip>

namespace columngeneration {
namespace {

// The tolerance is absolute and widens both ends: an upper bound of 5 accepts 5.00005 and rejects
// 5.001. An infinite bound rejects no finite value.
bool within_row_bounds(const Row& row, double value)
{
    return !(value > row.upper_bound + kFeasibilityTolerance) && !(value < row.lower_bound - kFeasibilityTolerance);
}

bool integral(double value) { return std::abs(value - std::round(value)) <= kFeasibilityTolerance; }

}  // namespace

SolutionBuilder& SolutionBuilder::add_column(const ColumnPtr& column, double value)
{
    if (value == 0)
        return *this;
    // The current size is the index the column will get if it is new. Adding A 1.5, B 2 and A 0.5
    // leaves A at index 0 with 2 and B at index 1. Values that cancel out leave the column in
    // place with value 0.
    const auto [position, inserted] = positions_.try_emplace(column, solution_.columns_.size());
    if (inserted)
        solution_.columns_.emplace_back(column, value);
    else
        solution_.columns_[position->second].second += value;
    return *this;
}

Solution SolutionBuilder::build()
{
    const Model& model = solution_.model();
    // Starts from zeros because the loop accumulates; rows that no column touches keep activity 0
    // and are still checked against their bounds.
    solution_.row_values_.assign(model.rows.size(), 0.0);
    for (const auto& [column, value] : solution_.columns_)
        for (const auto& [row, coefficient] : column->elements)
            solution_.row_values_[static_cast<std::size_t>(row)] += value * coefficient;

    solution_.feasible_ = true;
    solution_.row_feasible_ = true;
    for (std::size_t row = 0; row < model.rows.size(); ++row) {
        if (!within_row_bounds(model.rows[row], solution_.row_values_[row])) {
            // A violated row clears both flags, while a fractional integer column further down
            // clears only feasible_. A relaxation solution can thus be row feasible without being
            // feasible.
            solution_.feasible_ = false;
            solution_.row_feasible_ = false;
        }
    }
    for (const auto& [column, value] : solution_.columns_)
        if (column->type == VariableType::Integer && !integral(value))
            solution_.feasible_ = false;

    solution_.objective_value_ = 0;
    for (const auto& [column, value] : solution_.columns_)
        solution_.objective_value_ += column->objective_coefficient * value;

    Solution solution = std::move(solution_);
    // The moved-from solution is replaced by a fresh one for the same model. The positions must be
    // cleared with it, or a later add_column would use old indices into an empty column list.
    solution_ = Solution(model);
    positions_.clear();
    return solution;
}

void Solution::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level < 1)
        return;
    os << "Feasible:           " << (feasible_ ? 1 : 0) << std::endl
       << "Value:              " << objective_value_ << std::endl
       << "Number of columns:  " << columns_.size() << std::endl;
    if (verbosity_level < 2)
        return;

    os << std::right << std::endl;
    os << std::setw(12) << "Row" << std::setw(36) << "Name" << std::setw(12) << "Lower" << std::setw(12) << "Value"
       << std::setw(12) << "Upper" << std::setw(12) << "Feasible" << std::endl
       << std::setw(12) << "---" << std::setw(36) << "----" << std::setw(12) << "-----" << std::setw(12) << "-----"
       << std::setw(12) << "-----" << std::setw(12) << "--------" << std::endl;
    const std::vector<Row>& rows = model_->rows;
    for (std::size_t row_id = 0; row_id < rows.size(); ++row_id) {
        const Row& row = rows[row_id];
        // Rows added to the model after the build have no stored activity and are shown with 0.
        const double value = row_id < row_values_.size() ? row_values_[row_id] : 0.0;
        os << std::setw(12) << row_id << std::setw(36) << row.name << std::setw(12) << row.lower_bound
           << std::setw(12) << value << std::setw(12) << row.upper_bound << std::setw(12)
           << (within_row_bounds(row, value) ? 1 : 0) << std::endl;
    }
    os << std::endl;
    os << std::setw(12) << "Name" << std::setw(12) << "Type" << std::setw(12) << "Value" << std::setw(12)
       << "Integral" << std::endl
       << std::setw(12) << "----" << std::setw(12) << "----" << std::setw(12) << "-----" << std::setw(12)
       << "--------" << std::endl;
    for (const auto& [column, value] : columns_) {
        const bool continuous = column->type == VariableType::Continuous;
        // A continuous column is marked 1 whatever its value, since integrality is not asked of
        // it.
        os << std::setw(12) << column->name << std::setw(12) << (continuous ? "C" : "I") << std::setw(12) << value
           << std::setw(12) << ((continuous || integral(value)) ? 1 : 0) << std::endl;
    }
}

}  // namespace columngeneration
