#pragma once

#include "rectangle/columngeneration/detail/column_generation_data.hpp"
#include "rectangle/columngeneration/linear_programming_solver.hpp"

#include <memory>
#include <vector>

namespace columngeneration::detail {

// The restricted master of one phase: the kept rows, then the LP cuts, as rows of a linear
// program; columns appended as they are found. Dummy columns (phase 1 only) stand for nothing.
class RestrictedMaster {
public:
    RestrictedMaster(ColumnGenerationData& data, bool phase_1);

    // One column per kept row and LP cut whose residual bounds exclude activity 0, reaching the
    // nearest bound at value 1.
    void add_dummy_columns();
    // The model's static columns in one batch, except fixed, excluded and unusable ones.
    void add_static_columns(const ColumnIdentitySet& excluded);
    // A column at bounds [0, +inf). Throws std::logic_error when it has an element in a row
    // that the fixed columns saturate.
    void add_column(const ColumnPtr& column);

    LinearProgrammingSolver& solver() { return *solver_; }
    const LinearProgrammingSolver& solver() const { return *solver_; }
    // Per LP column the column it stands for; empty for a dummy column.
    const std::vector<ColumnPtr>& columns() const { return columns_; }
    // Whether the column was added by `add_column`.
    bool contains(const ColumnPtr& column) const { return added_.contains(column); }

    // Whether these real columns alone, in a fresh linear program with the same rows, are
    // feasible. Columns added one at a time keep bounds [0, +inf), others their own. A solve
    // cut short by the stop condition answers false; any other unsolved program throws
    // (`throw_unsolved_master`).
    bool feasible_without_dummies(const std::vector<ColumnPtr>& columns) const;

private:
    struct Translated {
        std::vector<std::int64_t> rows;
        std::vector<double> coefficients;
    };
    // The column's elements on the LP rows: model rows through the row map, then the non-zero
    // cut coefficients.
    Translated translate(const ColumnPtr& column) const;
    std::unique_ptr<LinearProgrammingSolver> make_solver() const;

    ColumnGenerationData& data_;
    bool phase_1_;
    std::vector<double> row_lower_bounds_;
    std::vector<double> row_upper_bounds_;
    std::unique_ptr<LinearProgrammingSolver> solver_;
    std::vector<ColumnPtr> columns_;
    ColumnIdentitySet added_;
};

// The error of a linear program that ended neither optimal nor stopped on request: an
// infeasible one is an infeasible relaxation (std::logic_error), the others std::runtime_error
// naming the status. Nothing of such a program may be read as a bound or a solution.
[[noreturn]] void throw_unsolved_master(LinearProgrammingStatus status);

// Whether a column may enter a master at all: no element in a saturated row, and, for an
// integer column, no element that alone overfills a row that only gains activity.
bool usable_column(const ColumnGenerationData& data, const Column& column);

}  // namespace columngeneration::detail
