#pragma once

// What the knapsack, subset-sum and multiple-choice subset-sum solvers return: the best solution
// stored, the best value known to be reachable, an upper bound on the optimum, and the time of
// the last update. A solution measures itself through `objective_value` (the profit of a
// knapsack, the weight of a subset sum).

#include "rectangle/opttools/report_label.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <ostream>

namespace knapsack {

template <typename Solution>
class SolverOutput {
public:
    template <typename Instance>
    SolverOutput(const Instance& instance, std::int64_t initial_bound) : solution(instance), bound(initial_bound)
    {
    }
    SolverOutput(const SolverOutput&) = default;
    SolverOutput(SolverOutput&&) = default;
    SolverOutput& operator=(const SolverOutput&) = default;
    SolverOutput& operator=(SolverOutput&&) = default;
    virtual ~SolverOutput() = default;

    virtual nlohmann::json to_json() const
    {
        return {{"Solution", solution.to_json()},
                {"HasSolution", has_solution()},
                {"Value", value},
                {"Bound", bound},
                {"AbsoluteOptimalityGap", absolute_gap()},
                {"RelativeOptimalityGap", relative_gap()},
                {"Time", time}};
    }

    virtual int format_width() const { return 30; }

    virtual void format(std::ostream& os) const
    {
        const int width = format_width();
        opttools::write_label(os, "Value: ", width);
        os << value << std::endl;
        opttools::write_label(os, "Has solution: ", width);
        os << (has_solution() ? 1 : 0) << std::endl;
        opttools::write_label(os, "Bound: ", width);
        os << bound << std::endl;
        opttools::write_label(os, "Absolute optimality gap: ", width);
        os << absolute_gap() << std::endl;
        opttools::write_label(os, "Relative optimality gap (%): ", width);
        os << relative_gap() * 100 << std::endl;
        opttools::write_label(os, "Time (s): ", width);
        os << time << std::endl;
    }

    // The stored solution is feasible and reaches the value.
    bool has_solution() const { return solution.feasible() && objective_value(solution) == value; }

    double absolute_gap() const
    {
        if (!solution.feasible())
            return std::numeric_limits<double>::infinity();
        return static_cast<double>(bound - value);
    }

    double relative_gap() const
    {
        if (!solution.feasible() || bound == 0)
            return std::numeric_limits<double>::infinity();
        return static_cast<double>(bound - value) / static_cast<double>(bound);
    }

    // The parameters, the intermediary outputs and the final output, as the formatter records
    // them.
    nlohmann::json json;
    Solution solution;
    std::int64_t value = 0;
    std::int64_t bound;
    double time = 0;  // seconds since the parameters' timer started
};

}  // namespace knapsack
