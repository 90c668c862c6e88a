/*
 * Plans and runs the beam searches that solve an instance with the skyline branching scheme. The
 * plan combines growth factors, guides and filling directions; guides and directions the caller
 * leaves empty are chosen from the objective, the unloading constraint and the number of bin
 * types. `tree_search` turns each planned run into scheme parameters, adds it to one
 * `BeamSearchRuns` and then runs the batch. Results reach the returned output through the shared
 * formatter, which is started before the runs and ended after them.
 */
#include "rectangle/branching_scheme/tree_search.hpp"

#include "rectangle/algorithms/beam_search_runs.hpp"
#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"

#include <sstream>
#include <string>

namespace packing::rectangle {
namespace {

// The beam builds the skyline scheme's children one at a time, skips those its bound prunes
// before building them, and keeps a dominance history.
static_assert(treesearch::HasChildByCandidate<BranchingScheme> && treesearch::HasCandidateBound<BranchingScheme>
              && treesearch::HasNodeDominance<BranchingScheme> && treesearch::HasTreeExport<BranchingScheme>);

// Growth factors of the anytime runs; few runs get a slower-growing second run each.
constexpr double kGrowthFactor = 1.5;
constexpr double kSlowGrowthFactor = 1.33;
// Limit on the number of runs counted with both factors: two guides in one direction give 2 * 1 *
// 2 = 4 and get both, while two guides in two directions would give 8 and keep only the normal
// factor.
constexpr std::size_t kFewRuns = 4;

std::vector<GuideId> default_guides(const Instance& instance)
{
    if (instance.objective() == Objective::Knapsack)
        return {4, 5};
    return {0, 1};
}

// The axes along which bins may be filled: those the objective or the unloading order fixes,
// both with a single bin type, otherwise a choice per bin.
std::vector<Direction> default_directions(const Instance& instance)
{
    // The objective is asked first, so an axis it fixes wins over the unloading constraint.
    // Leftovers with neither mode X nor Y fall out of this switch and are decided by the
    // constraint or the bin types.
    switch (instance.objective()) {
    case Objective::OpenDimensionX:
        return {Direction::X};
    case Objective::OpenDimensionY:
        return {Direction::Y};
    case Objective::BinPackingWithLeftovers:
        if (instance.leftover_mode() == LeftoverMode::X)
            return {Direction::X};
        if (instance.leftover_mode() == LeftoverMode::Y)
            return {Direction::Y};
        break;
    default:
        break;
    }
    switch (instance.unloading_constraint()) {
    case UnloadingConstraint::OnlyXMovements:
    case UnloadingConstraint::IncreasingX:
        return {Direction::X};
    case UnloadingConstraint::OnlyYMovements:
    case UnloadingConstraint::IncreasingY:
        return {Direction::Y};
    case UnloadingConstraint::None:
        break;
    }
    if (instance.number_of_bin_types() == 1)
        return {Direction::X, Direction::Y};
    return {Direction::Any};
}

std::string run_label(const TreeSearchRun& plan)
{
    std::ostringstream label;
    // The cast prints the guide as a number even if `GuideId` is a character-sized type.
    label << "g " << static_cast<int>(plan.guide_id) << " d " << plan.direction;
    return label.str();
}

}  // namespace

std::vector<TreeSearchRun> tree_search_runs(const Instance& instance, const TreeSearchParameters& parameters)
{
    const std::vector<GuideId> guides = parameters.guides.empty() ? default_guides(instance) : parameters.guides;
    const std::vector<Direction> directions =
        parameters.directions.empty() ? default_directions(instance) : parameters.directions;
    std::vector<double> growth_factors = {kGrowthFactor};
    if (parameters.optimization_mode == OptimizationMode::Anytime && directions.size() * guides.size() * 2 <= kFewRuns)
        growth_factors = {kSlowGrowthFactor, kGrowthFactor};

    std::vector<TreeSearchRun> runs;
    // The slower factor comes first and the direction changes fastest. The tests compare the plan
    // in exactly this order.
    for (const double growth_factor : growth_factors)
        for (const GuideId guide_id : guides)
            for (const Direction direction : directions)
                runs.push_back({growth_factor, guide_id, direction});
    return runs;
}

TreeSearchOutput tree_search(const Instance& instance, const TreeSearchParameters& parameters)
{
    TreeSearchOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    BeamSearchRuns<BranchingScheme, Instance, Output, AlgorithmFormatter> runs(
        instance, parameters, formatter, parameters.optimization_mode, parameters.not_anytime_tree_search_queue_size);
    for (const TreeSearchRun& plan : tree_search_runs(instance, parameters)) {
        BranchingScheme::Parameters scheme_parameters;
        scheme_parameters.guide_id = plan.guide_id;
        scheme_parameters.direction = plan.direction;
        scheme_parameters.staircase = false;
        scheme_parameters.item_type_dominance_criterion = 0;
        scheme_parameters.group_guiding = 1;
        scheme_parameters.fixed_items = parameters.fixed_items;
        // The label streams the direction, while the file suffix uses its integer value, so the
        // two spell it differently.
        runs.add(plan.growth_factor, run_label(plan),
                 "_guide_" + std::to_string(plan.guide_id) + "_d_" + std::to_string(static_cast<int>(plan.direction)),
                 instance, scheme_parameters);
    }
    runs.run({}, parameters.share_processor_as_one_job);
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
