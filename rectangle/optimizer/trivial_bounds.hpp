#pragma once

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/instance/instance.hpp"

namespace packing::rectangle {

// Profit that penalized resources with a negative penalty add to every bin: a knapsack upper
// bound must include it.
double resource_penalty_term(const Instance& instance);

// Bounds that follow from areas and sizes alone, passed to the formatter: the fractional
// knapsack profit, the area bound on the number of bins, and the area and item-size bound on
// the used length of an open dimension. Other objectives get nothing.
void update_trivial_bounds(const Instance& instance, AlgorithmFormatter& formatter);

}  // namespace packing::rectangle
