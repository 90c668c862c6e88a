#include "rectangle/columngeneration/linear_programming_solver.hpp"

#include "rectangle/columngeneration/linear_programming_solver_highs.hpp"

#include <stdexcept>

namespace columngeneration {

void LinearProgrammingSolver::add_column(const std::vector<std::int64_t>& row_indices,
                                         const std::vector<double>& row_coefficients, double objective_coefficient,
                                         double lower_bound, double upper_bound)
{
    add_columns({row_indices}, {row_coefficients}, {objective_coefficient}, {lower_bound}, {upper_bound});
}

std::unique_ptr<LinearProgrammingSolver> make_linear_programming_solver(SolverName solver_name,
                                                                        ObjectiveSense objective_sense,
                                                                        const std::vector<double>& row_lower_bounds,
                                                                        const std::vector<double>& row_upper_bounds)
{
    if (solver_name == SolverName::Highs)
        return std::make_unique<LinearProgrammingSolverHighs>(objective_sense, row_lower_bounds, row_upper_bounds);
    throw std::runtime_error("ERROR, no linear programming solver found");
}

}  // namespace columngeneration
