#pragma once

#include "rectangle/lpmodel/math_opt_model.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace lpmodel {

// Model statuses of a solve; the numbering is the one the callers test.
enum ModelStatus : int {
    kModelStatusNotSet = 0,
    kModelStatusLoadError = 1,
    kModelStatusModelError = 2,
    kModelStatusSolveError = 4,
    kModelStatusModelEmpty = 6,
    kModelStatusOptimal = 7,
    kModelStatusInfeasible = 8,
    kModelStatusUnboundedOrInfeasible = 9,
    kModelStatusUnbounded = 10,
    kModelStatusTimeLimit = 13,
    kModelStatusUnknown = 15,
    kModelStatusInterrupt = 17,
};

// What the solver hands to its callbacks during a branch and bound.
struct CallbackData {
    // The values of an improving solution; empty when the call carries none.
    std::vector<double> mip_solution;
    // The best bound the search has proved so far, in the model's objective.
    double mip_dual_bound = 0;
    std::int64_t mip_node_count = 0;
};

// Called with every improving solution found.
using ImprovingSolutionCallback = std::function<void(const CallbackData&)>;
// Asked between nodes; true interrupts the search.
using InterruptCallback = std::function<bool(const CallbackData&)>;

// A mixed-integer linear solver for one model, on one thread: branch and cut over an LP
// relaxation, with cut generators and primal heuristics on, silent, bounded by a wall-clock
// time limit. Not copyable; each thread owns its own.
class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // The solver never prints; kept for the calling order of the engine.
    void set_log_to_console(bool on) { log_to_console_ = on; }
    void set_time_limit(double seconds) { time_limit_ = seconds; }
    double time_limit() const { return time_limit_; }

    void set_improving_solution_callback(ImprovingSolutionCallback callback)
    {
        improving_solution_callback_ = std::move(callback);
    }
    void set_interrupt_callback(InterruptCallback callback) { interrupt_callback_ = std::move(callback); }

    // Used by `load`.
    void pass_model(const MathOptModel& model);
    bool loaded() const { return model_ != nullptr; }

    // Solves the loaded model; returns the model status.
    int run();

    int model_status() const { return status_; }
    // One value per variable when a solution exists, otherwise empty.
    const std::vector<double>& column_values() const { return values_; }
    double objective_value() const { return objective_value_; }
    double mip_dual_bound() const { return dual_bound_; }
    std::int64_t mip_node_count() const { return node_count_; }

private:
    int run_linear();
    int run_mixed_integer();

    std::unique_ptr<MathOptModel> model_;
    bool log_to_console_ = false;
    double time_limit_ = std::numeric_limits<double>::infinity();
    ImprovingSolutionCallback improving_solution_callback_;
    InterruptCallback interrupt_callback_;
    int status_ = kModelStatusNotSet;
    std::vector<double> values_;
    double objective_value_ = 0;
    double dual_bound_ = 0;
    std::int64_t node_count_ = 0;
};

// Copies a model into the solver. Refuses a model that is not linear, leaving the solver
// untouched.
void load(Solver& solver, const MathOptModel& model);
inline void set_log_to_console_false(Solver& solver) { solver.set_log_to_console(false); }
// The callers pass their remaining time; no solve starts when none remains.
inline void set_time_limit(Solver& solver, double seconds) { solver.set_time_limit(seconds); }
inline int run(Solver& solver) { return solver.run(); }
inline int model_status(const Solver& solver) { return solver.model_status(); }
inline std::vector<double> column_values(const Solver& solver) { return solver.column_values(); }

// Loads and runs a model with the solver's log off, within the seconds the caller has left
// (none when negative).
inline void solve_quietly(Solver& solver, const MathOptModel& model, double seconds_left)
{
    set_log_to_console_false(solver);
    set_time_limit(solver, seconds_left > 0.0 ? seconds_left : 0.0);
    load(solver, model);
    run(solver);
}

}  // namespace lpmodel
