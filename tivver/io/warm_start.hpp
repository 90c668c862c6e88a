#pragma once
// A solution of an earlier run, read from the input document, as the optimiser's starting
// solution: every placement is carried from the item's shape as given onto its internal
// shape, and the copies must match the demands.

#include <expected>
#include <string>

#include "tivver/io/ext_solution.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"

namespace tivver {

// The strip takes the solution's width; every placement is checked for finite values and a
// known item, and every item must be placed exactly as often as its demand, unless the layout
// is empty (a strip width to start from, every copy still to place). Overlaps and
// items outside the strip are left for the optimiser.
std::expected<layout::SPSolution, std::string> import_warm_start(
    const layout::SPInstance& instance, const ExtSPSolution& solution);

}  // namespace tivver
