#pragma once
// A linear-programming solver that solves for real but, from a chosen solve on, reports a
// forced status and nonsense values: what a master must never be read from.

#include "rectangle/columngeneration/linear_programming_solver_highs.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace columngeneration::testing {

inline constexpr double kNonsense = 1e9;

struct ForcedStatus {
    // Solves on this thread are counted from 1 across every solver the factory makes.
    std::int64_t from_solve = 1;
    LinearProgrammingStatus status = LinearProgrammingStatus::Infeasible;
    // Set when the forced status is reported, as a time limit reached during the solve would.
    std::atomic<bool>* end_flag = nullptr;
    std::int64_t solves = 0;
};

class ForcedStatusSolver : public LinearProgrammingSolver {
public:
    ForcedStatusSolver(ForcedStatus& forced, ObjectiveSense sense, const std::vector<double>& lower,
                       const std::vector<double>& upper)
        : forced_(forced), real_(sense, lower, upper)
    {
    }

    void add_columns(const std::vector<std::vector<std::int64_t>>& row_indices,
                     const std::vector<std::vector<double>>& row_coefficients,
                     const std::vector<double>& objective_coefficients, const std::vector<double>& lower_bounds,
                     const std::vector<double>& upper_bounds) override
    {
        real_.add_columns(row_indices, row_coefficients, objective_coefficients, lower_bounds, upper_bounds);
    }
    LinearProgrammingStatus solve() override
    {
        const LinearProgrammingStatus status = real_.solve();
        forced_now_ = ++forced_.solves >= forced_.from_solve;
        if (!forced_now_)
            return status;
        if (forced_.end_flag != nullptr)
            *forced_.end_flag = true;
        return forced_.status;
    }
    void set_stop_test(std::function<bool()> stop_test) override { real_.set_stop_test(std::move(stop_test)); }
    bool infeasible() const override
    {
        return forced_now_ ? forced_.status == LinearProgrammingStatus::Infeasible : real_.infeasible();
    }
    double objective() const override { return forced_now_ ? kNonsense : real_.objective(); }
    double dual(std::int64_t row) const override { return forced_now_ ? kNonsense : real_.dual(row); }
    double primal(std::int64_t column) const override { return forced_now_ ? kNonsense : real_.primal(column); }

private:
    ForcedStatus& forced_;
    LinearProgrammingSolverHighs real_;
    bool forced_now_ = false;
};

// Makes every solver of this thread a forced one while it lives.
class ForcedStatusFactory {
public:
    explicit ForcedStatusFactory(ForcedStatus& forced)
        : scope_([&forced](SolverName, ObjectiveSense sense, const std::vector<double>& lower,
                           const std::vector<double>& upper) -> std::unique_ptr<LinearProgrammingSolver> {
              return std::make_unique<ForcedStatusSolver>(forced, sense, lower, upper);
          })
    {
    }

private:
    ScopedLinearProgrammingSolverFactory scope_;
};

}  // namespace columngeneration::testing
