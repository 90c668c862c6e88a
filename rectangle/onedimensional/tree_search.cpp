#include "rectangle/onedimensional/tree_search.hpp"

#include "rectangle/algorithms/beam_search_runs.hpp"
#include "rectangle/onedimensional/algorithm_formatter.hpp"
#include "rectangle/onedimensional/branching_scheme.hpp"

#include <string>

namespace packing::onedimensional {
namespace {

// The beam builds the children one at a time, skips those its bound prunes or its full queue
// turns away before building them, and keeps a dominance history.
static_assert(treesearch::HasChildByCandidate<BranchingScheme> && treesearch::HasCandidateBound<BranchingScheme>
              && treesearch::HasCandidateOrder<BranchingScheme> && treesearch::HasNodeDominance<BranchingScheme>);

// Growth factors of the anytime runs; up to two guides get a slower-growing second run each.
constexpr double kGrowthFactor = 1.5;
constexpr double kSlowGrowthFactor = 1.33;
constexpr std::size_t kFewGuides = 2;

std::vector<GuideId> default_guides(const Instance& instance)
{
    switch (instance.objective()) {
    case Objective::Knapsack:
        return {4, 5};
    case Objective::BinPackingWithLeftovers:
        return {0, 1};
    default:
        return {0, 2};
    }
}

}  // namespace

std::vector<TreeSearchRun> tree_search_runs(const Instance& instance, const TreeSearchParameters& parameters)
{
    const std::vector<GuideId> guides = parameters.guide_ids.empty() ? default_guides(instance) : parameters.guide_ids;
    std::vector<double> growth_factors = {kGrowthFactor};
    if (parameters.optimization_mode == OptimizationMode::Anytime && guides.size() <= kFewGuides)
        growth_factors = {kSlowGrowthFactor, kGrowthFactor};

    // The slower-growing runs search every order of the items: packing bins from their longest
    // item on finds exact fills sooner on some instances and good first packings later on
    // others, so the two kinds of run cover each other.
    std::vector<TreeSearchRun> runs;
    for (const double growth_factor : growth_factors)
        for (const GuideId guide_id : guides)
            runs.push_back({growth_factor, guide_id, growth_factor != kSlowGrowthFactor});
    return runs;
}

TreeSearchOutput tree_search(const Instance& instance, const TreeSearchParameters& parameters,
                             const JobRunnerHooks& hooks)
{
    TreeSearchOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    BeamSearchRuns<BranchingScheme, Instance, Output, AlgorithmFormatter> runs(
        instance, parameters, formatter, parameters.optimization_mode, parameters.not_anytime_queue_size);
    for (const TreeSearchRun& plan : tree_search_runs(instance, parameters))
        runs.add(plan.growth_factor, "g " + std::to_string(plan.guide_id), "_guide_" + std::to_string(plan.guide_id),
                 instance, plan.guide_id, plan.canonical_order);
    runs.run(hooks);
    output.number_of_nodes = runs.number_of_nodes();
    formatter.end();
    return output;
}

}  // namespace packing::onedimensional
