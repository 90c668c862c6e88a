#pragma once

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/solver_name.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace columngeneration {

// How a solve ended. Only an optimal solve gives an objective, duals and values that mean
// anything: the others leave whatever the simplex held when it gave up.
enum class LinearProgrammingStatus {
    Optimal,
    Infeasible,
    Unbounded,
    // The stop test asked for it, or the solver's own limits ended the solve.
    Stopped,
    // The solver gave up (numerical trouble, a malformed program).
    Failed,
};

// "optimal", "infeasible", "unbounded", "stopped" or "failed".
std::string_view status_name(LinearProgrammingStatus status);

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

    // Callers read the results below only after an optimal solve.
    virtual LinearProgrammingStatus solve() = 0;
    // Asked between simplex iterations: true ends the solve with the status Stopped, so that a
    // long solve keeps the caller's time limit.
    virtual void set_stop_test(std::function<bool()> stop_test) = 0;
    // The last solve proved that no point satisfies the rows and bounds.
    virtual bool infeasible() const = 0;
    virtual double objective() const = 0;
    // Read only after an optimal solve, and only for existing rows and columns.
    virtual double dual(std::int64_t row) const = 0;
    virtual double primal(std::int64_t column) const = 0;
};

// The solver of that name with the given rows: `CLP` and `Highs` both name the COIN-OR CLP
// adapter. Throws std::runtime_error "ERROR, no linear programming solver found" for a name
// this build has no solver for.
std::unique_ptr<LinearProgrammingSolver> make_linear_programming_solver(SolverName solver_name,
                                                                        ObjectiveSense objective_sense,
                                                                        const std::vector<double>& row_lower_bounds,
                                                                        const std::vector<double>& row_upper_bounds);

using LinearProgrammingSolverFactory = std::function<std::unique_ptr<LinearProgrammingSolver>(
    SolverName, ObjectiveSense, const std::vector<double>& row_lower_bounds,
    const std::vector<double>& row_upper_bounds)>;

// While it lives, `make_linear_programming_solver` on this thread calls `factory` instead:
// tests wrap the real solver to force a status that a real program gives only rarely.
class ScopedLinearProgrammingSolverFactory {
public:
    explicit ScopedLinearProgrammingSolverFactory(LinearProgrammingSolverFactory factory);
    ~ScopedLinearProgrammingSolverFactory();
    ScopedLinearProgrammingSolverFactory(const ScopedLinearProgrammingSolverFactory&) = delete;
    ScopedLinearProgrammingSolverFactory& operator=(const ScopedLinearProgrammingSolverFactory&) = delete;

private:
    LinearProgrammingSolverFactory previous_;
};

}  // namespace columngeneration
