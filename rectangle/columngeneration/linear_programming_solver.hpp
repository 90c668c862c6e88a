#pragma once

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/solver_name.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace columngeneration {

// A linear program whose rows are fixed when it is created and whose columns are appended
// afterwards, solved as often as asked. Rows and columns are numbered in creation order.
class LinearProgrammingSolver {
public:
    LinearProgrammingSolver() = default;
    LinearProgrammingSolver(const LinearProgrammingSolver&) = delete;
    LinearProgrammingSolver& operator=(const LinearProgrammingSolver&) = delete;
    virtual ~LinearProgrammingSolver() = default;

    // One column; the same as `add_columns` with one entry.
    void add_column(const std::vector<std::int64_t>& row_indices, const std::vector<double>& row_coefficients,
                    double objective_coefficient, double lower_bound, double upper_bound);

    // Parallel lists, one entry per column.
    virtual void add_columns(const std::vector<std::vector<std::int64_t>>& row_indices,
                             const std::vector<std::vector<double>>& row_coefficients,
                             const std::vector<double>& objective_coefficients, const std::vector<double>& lower_bounds,
                             const std::vector<double>& upper_bounds) = 0;

    // The status is the solver's own; callers read the results below instead.
    virtual int solve() = 0;
    // The last solve proved that no point satisfies the rows and bounds.
    virtual bool infeasible() const = 0;
    virtual double objective() const = 0;
    // Read only after a solve, and only for existing rows and columns.
    virtual double dual(std::int64_t row) const = 0;
    virtual double primal(std::int64_t column) const = 0;
};

// The solver of that name with the given rows. Throws std::runtime_error "ERROR, no linear
// programming solver found" for a name this build has no solver for.
std::unique_ptr<LinearProgrammingSolver> make_linear_programming_solver(SolverName solver_name,
                                                                        ObjectiveSense objective_sense,
                                                                        const std::vector<double>& row_lower_bounds,
                                                                        const std::vector<double>& row_upper_bounds);

}  // namespace columngeneration
