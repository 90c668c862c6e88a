#pragma once

#include "rectangle/knapsack/instance.hpp"
#include "rectangle/knapsack/solution.hpp"
#include "rectangle/knapsack/solver_output.hpp"

#include <cstdint>

namespace knapsack {

// Starts with the empty solution, value 0 and the total item profit as the bound.
class Output : public SolverOutput<Solution> {
public:
    explicit Output(const Instance& instance) : SolverOutput<Solution>(instance, instance.total_item_profit()) {}
};

class DynamicProgrammingPrimalDualOutput : public Output {
public:
    using Output::Output;

    nlohmann::json to_json() const override;
    void format(std::ostream& os) const override;

    // This run and the runs that recovered its solution.
    std::int64_t number_of_recursive_calls = 0;
};

}  // namespace knapsack
