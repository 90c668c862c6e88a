#pragma once

#include "rectangle/columngeneration/linear_programming_solver.hpp"

#include <memory>

class ClpEventHandler;
class ClpSimplex;

namespace columngeneration {

// The solver selected by the names `CLP` and `Highs`. It is built on COIN-OR CLP: silent,
// primal simplex, dual feasibility tolerance 1e-9, infinite bounds passed as ±1e30.
class LinearProgrammingSolverHighs : public LinearProgrammingSolver {
public:
    LinearProgrammingSolverHighs(ObjectiveSense objective_sense, const std::vector<double>& row_lower_bounds,
                                 const std::vector<double>& row_upper_bounds);
    ~LinearProgrammingSolverHighs() override;

    void add_columns(const std::vector<std::vector<std::int64_t>>& row_indices,
                     const std::vector<std::vector<double>>& row_coefficients,
                     const std::vector<double>& objective_coefficients, const std::vector<double>& lower_bounds,
                     const std::vector<double>& upper_bounds) override;
    LinearProgrammingStatus solve() override;
    void set_stop_test(std::function<bool()> stop_test) override;
    bool infeasible() const override;
    double objective() const override;
    double dual(std::int64_t row) const override;
    double primal(std::int64_t column) const override;

private:
    std::unique_ptr<ClpSimplex> solver_;
    std::function<bool()> stop_test_;
};

}  // namespace columngeneration
