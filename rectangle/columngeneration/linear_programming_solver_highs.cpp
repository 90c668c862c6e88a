#include "rectangle/columngeneration/linear_programming_solver_highs.hpp"

#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>

#include <limits>

namespace columngeneration {
namespace {

// The solver's own infinity: bounds beyond it count as absent.
constexpr double kSolverInfinity = 1e30;

std::vector<double> to_solver_lower_bounds(const std::vector<double>& bounds)
{
    std::vector<double> converted(bounds);
    for (double& bound : converted)
        if (bound == -std::numeric_limits<double>::infinity())
            bound = -kSolverInfinity;
    return converted;
}

std::vector<double> to_solver_upper_bounds(const std::vector<double>& bounds)
{
    std::vector<double> converted(bounds);
    for (double& bound : converted)
        if (bound == std::numeric_limits<double>::infinity())
            bound = kSolverInfinity;
    return converted;
}

// Ends the simplex when the solver's stop test says so. The simplex keeps a clone, which
// refers to the same test.
class StopTestHandler : public ClpEventHandler {
public:
    explicit StopTestHandler(const std::function<bool()>* stop_test) : stop_test_(stop_test) {}
    ClpEventHandler* clone() const override { return new StopTestHandler(*this); }

    int event(Event which) override
    {
        // 0 ends the solve with the simplex's status 5; -1 goes on.
        return which == endOfIteration && *stop_test_ && (*stop_test_)() ? 0 : -1;
    }

private:
    const std::function<bool()>* stop_test_;
};

}  // namespace

LinearProgrammingSolverHighs::LinearProgrammingSolverHighs(ObjectiveSense objective_sense,
                                                           const std::vector<double>& row_lower_bounds,
                                                           const std::vector<double>& row_upper_bounds)
    : solver_(std::make_unique<ClpSimplex>())
{
    solver_->setLogLevel(0);
    solver_->setDualTolerance(1e-9);
    solver_->setOptimizationDirection(objective_sense == ObjectiveSense::Minimize ? 1.0 : -1.0);
    const StopTestHandler handler(&stop_test_);
    solver_->passInEventHandler(&handler);
    std::vector<double> lower = to_solver_lower_bounds(row_lower_bounds);
    std::vector<double> upper = to_solver_upper_bounds(row_upper_bounds);
    // The simplex needs at least one row: a program without rows gets one free row after the
    // caller's (none), which no column uses.
    if (lower.empty()) {
        lower.push_back(-kSolverInfinity);
        upper.push_back(kSolverInfinity);
    }
    // Rows only carry bounds; every coefficient arrives with the columns.
    solver_->addRows(static_cast<int>(lower.size()), lower.data(), upper.data(), nullptr, nullptr, nullptr);
}

LinearProgrammingSolverHighs::~LinearProgrammingSolverHighs() = default;

void LinearProgrammingSolverHighs::add_columns(const std::vector<std::vector<std::int64_t>>& row_indices,
                                               const std::vector<std::vector<double>>& row_coefficients,
                                               const std::vector<double>& objective_coefficients,
                                               const std::vector<double>& lower_bounds,
                                               const std::vector<double>& upper_bounds)
{
    // Compressed-column arrays: column j holds elements starts[j] to starts[j + 1] - 1.
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> indices;
    std::vector<double> values;
    for (std::size_t column = 0; column < row_indices.size(); ++column) {
        for (std::size_t element = 0; element < row_indices[column].size(); ++element) {
            indices.push_back(static_cast<int>(row_indices[column][element]));
            values.push_back(row_coefficients[column][element]);
        }
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
    }
    const std::vector<double> lower = to_solver_lower_bounds(lower_bounds);
    const std::vector<double> upper = to_solver_upper_bounds(upper_bounds);
    solver_->addColumns(static_cast<int>(objective_coefficients.size()), lower.data(), upper.data(),
                        objective_coefficients.data(), starts.data(), indices.data(), values.data());
}

// The primal simplex continues from the last basis, which stays primal feasible when columns
// are appended at their lower bound 0. Its work areas and factorisation are kept between solves
// (start-finish option 1): column generation solves hundreds of times, and building and freeing
// them on every solve took about half of its time.
LinearProgrammingStatus LinearProgrammingSolverHighs::solve()
{
    solver_->primal(0, 1);
    switch (solver_->status()) {
    case 0:
        return LinearProgrammingStatus::Optimal;
    case 1:
        return LinearProgrammingStatus::Infeasible;
    case 2:
        return LinearProgrammingStatus::Unbounded;
    case 3:
    case 5:
        return LinearProgrammingStatus::Stopped;
    default:
        return LinearProgrammingStatus::Failed;
    }
}

void LinearProgrammingSolverHighs::set_stop_test(std::function<bool()> stop_test) { stop_test_ = std::move(stop_test); }

bool LinearProgrammingSolverHighs::infeasible() const { return solver_->isProvenPrimalInfeasible(); }

double LinearProgrammingSolverHighs::objective() const { return solver_->objectiveValue(); }

double LinearProgrammingSolverHighs::dual(std::int64_t row) const
{
    return solver_->dualRowSolution()[row];
}

double LinearProgrammingSolverHighs::primal(std::int64_t column) const
{
    return solver_->primalColumnSolution()[column];
}

}  // namespace columngeneration
