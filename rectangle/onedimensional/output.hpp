#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/solution.hpp"
#include "rectangle/packing/output.hpp"

#include <cstdint>
#include <limits>

namespace packing::onedimensional {

// Result of a one-dimensional algorithm: the best solution and the best bound proved for each
// objective.
class Output : public packing::Output<Instance, Solution> {
public:
    explicit Output(const Instance& instance) : packing::Output<Instance, Solution>(instance) {}

    nlohmann::json to_json() const override;
    int format_width() const override { return 23; }
    void format(std::ostream& os) const override;

    // Upper bound on the profit.
    double knapsack_bound = std::numeric_limits<double>::infinity();
    // Lower bounds on the number of bins and on the cost.
    std::int64_t bin_packing_bound = 0;
    double variable_sized_bin_packing_bound = 0;
    bool is_proven_infeasible = false;
};

}  // namespace packing::onedimensional
