#pragma once

#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/output.hpp"
#include "rectangle/onedimensional/parameters.hpp"
#include "rectangle/packing/algorithm_jobs.hpp"

#include <cstdint>
#include <vector>

namespace packing::onedimensional {

class TreeSearchOutput : public Output {
public:
    using Output::Output;

    // The nodes the beam searches generated; in neither the report nor the JSON form.
    std::int64_t number_of_nodes = 0;
};

// One beam search of a tree search: its growth factor, its guide, and whether its scheme
// searches each packing in one order only.
struct TreeSearchRun {
    double growth_factor = 1.5;
    GuideId guide_id = 0;
    bool canonical_order = true;

    bool operator==(const TreeSearchRun&) const = default;
};

// The beam searches of a tree search in the order they are made: per growth factor, per guide.
std::vector<TreeSearchRun> tree_search_runs(const Instance& instance, const TreeSearchParameters& parameters);

// Runs one iterative beam search over the one-dimensional branching scheme per run, side by
// side (one after another in the not-anytime-sequential mode), and reports every improving
// solution and every proven bound. Raises the exception of the failed run made last once all
// runs have ended. `hooks` replace how the runs' threads start (tests).
TreeSearchOutput tree_search(const Instance& instance, const TreeSearchParameters& parameters,
                             const JobRunnerHooks& hooks = {});

}  // namespace packing::onedimensional
