/*
 * Binds the generic column generation heuristic to the one-dimensional instance, builder,
 * solution, formatter and output types; the arguments pass through unchanged, so a null `lists`
 * reaches the generic template as null.
 */
#include "rectangle/onedimensional/column_generation.hpp"

#include "rectangle/onedimensional/algorithm_formatter.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"

namespace packing::onedimensional {

Output column_generation_heuristic(const Instance& instance, const ColumnGenerationPricingCallback& pricing_callback,
                                   const ColumnGenerationParameters& parameters, std::int64_t bound,
                                   ColumnGenerationLists* lists)
{
    return packing::column_generation_heuristic<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(
        instance, pricing_callback, parameters, bound, lists);
}

}  // namespace packing::onedimensional
