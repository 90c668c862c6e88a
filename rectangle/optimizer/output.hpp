#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/output.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <limits>

namespace packing::rectangle {

// Result of a rectangle algorithm: the best solution and the best bound proved for each
// objective. This object is the "output" of the engine's answer.
class Output : public packing::Output<Instance, Solution> {
public:
    explicit Output(const Instance& instance) : packing::Output<Instance, Solution>(instance) {}

    nlohmann::json to_json() const override;
    int format_width() const override { return 23; }
    void format(std::ostream& os) const override;

    // Upper bound on the profit.
    double knapsack_bound = std::numeric_limits<double>::infinity();
    // Lower bounds on the number of bins, the cost, and the used length along x and y.
    std::int64_t bin_packing_bound = 0;
    double variable_sized_bin_packing_bound = 0;
    std::int64_t open_dimension_x_bound = 0;
    std::int64_t open_dimension_y_bound = 0;
    bool is_proven_infeasible = false;
};

}  // namespace packing::rectangle
