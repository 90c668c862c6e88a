/*
 * Chooses and builds the linear programming solver for a master problem. Creation first consults a
 * factory slot held per thread and turns to the built-in choice by name only when that slot is
 * empty. A scoped guard fills the slot and puts the earlier content back when it ends, so guards
 * nest if destroyed in reverse order on the thread that made them.
 */
#include "rectangle/columngeneration/linear_programming_solver.hpp"

#include "rectangle/columngeneration/linear_programming_solver_highs.hpp"

#include <stdexcept>
#include <utility>

namespace columngeneration {
namespace {

thread_local LinearProgrammingSolverFactory factory_override;

}  // namespace

std::string_view status_name(LinearProgrammingStatus status)
{
    switch (status) {
    case LinearProgrammingStatus::Optimal:
        return "optimal";
    case LinearProgrammingStatus::Infeasible:
        return "infeasible";
    case LinearProgrammingStatus::Unbounded:
        return "unbounded";
    case LinearProgrammingStatus::Stopped:
        return "stopped";
    case LinearProgrammingStatus::Failed:
        break;
    }
    // Failed shares this return with values outside the enumeration, so the function gives a name
    // for any input.
    return "failed";
}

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
    // The override is asked before the name is checked, so it also receives names that would throw
    // below. It stays installed during the call: a factory that calls this function again would
    // recurse without end.
    if (factory_override)
        return factory_override(solver_name, objective_sense, row_lower_bounds, row_upper_bounds);
    if (solver_name == SolverName::CLP || solver_name == SolverName::Highs)
        return std::make_unique<LinearProgrammingSolverHighs>(objective_sense, row_lower_bounds, row_upper_bounds);
    throw std::runtime_error("ERROR, no linear programming solver found");
}

ScopedLinearProgrammingSolverFactory::ScopedLinearProgrammingSolverFactory(LinearProgrammingSolverFactory factory)
    : previous_(std::exchange(factory_override, std::move(factory)))
{
}

ScopedLinearProgrammingSolverFactory::~ScopedLinearProgrammingSolverFactory()
{
    factory_override = std::move(previous_);
}

}  // namespace columngeneration
