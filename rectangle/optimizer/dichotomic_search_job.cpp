#include "rectangle/optimizer/algorithm_wrappers.hpp"

#include "rectangle/algorithms/dichotomic_search.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/optimizer/subproblem_parameters.hpp"
#include "rectangle/packing/growing_passes.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace packing::rectangle {
namespace {

using DichotomicParameters = DichotomicSearchParameters<Instance, Solution, Output>;
using DichotomicOutput = DichotomicSearchOutput<Instance, Solution, Output>;

}  // namespace

void run_dichotomic_search(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter)
{
    // Without item types the search returns at once: repeating it would spin.
    if (instance.number_of_item_types() == 0)
        return;
    // Passes whose bin packings search ever wider, each starting from the best waste percentage
    // of the pass before: 1, 2, 4, ... in the anytime mode, one pass of the configured width
    // otherwise.
    double maximum_waste_percentage = std::numeric_limits<double>::infinity();
    run_growing_passes(
        parameters.optimization_mode, parameters.not_anytime_dichotomic_search_queue_size,
        [&](std::int64_t queue_size) {
            DichotomicParameters search;
            search.verbosity_level = 0;
            search.timer = parameters.timer;
            search.timer.add_end_boolean(formatter.end_flag());
            search.maximum_waste_percentage = maximum_waste_percentage;
            search.new_solution_callback = [&formatter, queue_size](const Output& output) {
                std::ostringstream comment;
                comment << "DS q " << queue_size << " w "
                        << dynamic_cast<const DichotomicOutput&>(output).waste_percentage;
                formatter.update_solution(output.solution_pool.best(), comment.str());
            };
            // Each bin packing is a silent optimiser run with the tree search, `queue_size` wide.
            const auto bpp_solve = [&](const Instance& bin_packing) {
                OptimizeParameters bin_packing_parameters = subproblem_parameters(parameters, formatter);
                bin_packing_parameters.use_tree_search = true;
                bin_packing_parameters.not_anytime_tree_search_queue_size = queue_size;
                return optimize(bin_packing, bin_packing_parameters).solution_pool;
            };
            const DichotomicOutput output =
                dichotomic_search<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(instance, bpp_solve,
                                                                                                 search);
            maximum_waste_percentage = output.waste_percentage_upper_bound;
            // A pass that starts with its bounds this close probes nothing: repeating it would
            // only spin until the time limit.
            return output.waste_percentage_upper_bound > kWastePercentageGap;
        },
        [&]() { return formatter.ended() || parameters.timer.needs_to_end(); });
}

}  // namespace packing::rectangle
