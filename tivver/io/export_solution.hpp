#pragma once
// The final solution as the output document carries it: placements of the shapes as given
// in the instance, densities, strip width and run time.

#include <chrono>

#include "tivver/io/ext_solution.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"

namespace tivver {

// Placements in the layout's slot order, each the item's pre-transform followed by its
// placement; run time in whole seconds from `start` to the solution's snapshot, 0 when the
// snapshot is older.
ExtSPSolution export_solution(const layout::SPInstance& instance,
                              const layout::SPSolution& solution,
                              std::chrono::steady_clock::time_point start);

}  // namespace tivver
