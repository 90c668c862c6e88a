#pragma once

#include "rectangle/knapsack/solver_parameters.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>

namespace knapsack {

class Output;
class FullSort;
class PartialSort;

using Parameters = SolverParameters<Output>;

class DynamicProgrammingPrimalDualParameters : public Parameters {
public:
    int format_width() const override { return 37; }
    void format(std::ostream& os) const override;
    nlohmann::json to_json() const override;

    // Reported only: the greedy runs in every case.
    bool greedy = true;
    // Moves the item that pairs best with the states next to the window once the states grow
    // numerous.
    bool pairing = false;
    // Positions whose membership a state records; at most 64 are used.
    std::int64_t partial_solution_size = 64;
};

// Parameters of the quick algorithms over the break solution: the sort that already holds it,
// if any (a full sort first, then a partial sort); without one the algorithm sorts itself.
class BreakSolutionParameters : public Parameters {
public:
    int format_width() const override { return 37; }
    void format(std::ostream& os) const override;
    nlohmann::json to_json() const override;

    const FullSort* full_sort = nullptr;
    const PartialSort* partial_sort = nullptr;
};

class GreedyParameters : public BreakSolutionParameters {};
class UpperBoundDantzigParameters : public BreakSolutionParameters {};

}  // namespace knapsack
