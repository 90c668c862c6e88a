/*
 * Binds the generic column generation heuristic to the rectangle instance, builder, solution,
 * formatter and output types, so that callers need not name the template arguments.
 */
#include "rectangle/optimizer/column_generation_heuristic.hpp"

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"

namespace packing::rectangle {

Output column_generation_heuristic(const Instance& instance, const ColumnGenerationPricingSolve& pricing_solve,
                                   const ColumnGenerationHeuristicParameters& parameters,
                                   std::int64_t initial_number_of_bins, ColumnGenerationLists* lists)
{
    // The arguments pass through unchanged, a null `lists` included.
    return packing::column_generation_heuristic<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(
        instance, pricing_solve, parameters, initial_number_of_bins, lists);
}

}  // namespace packing::rectangle
