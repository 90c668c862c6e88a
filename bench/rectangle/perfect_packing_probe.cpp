// Probe of the skyline tree search on perfect packings: bins cut into pieces by random guillotine
// cuts, orientations hidden. For each number of pieces per bin it runs one beam-search pass of a
// fixed queue size per seed and counts how often the perfect packing is found, optionally with
// parts of the pruning switched off, to tell pruning faults from a beam that is too narrow.
//
// Usage: rectangle_perfect_packing_probe [--objective knapsack|bin-packing] [--bins B]
//          [--pieces MIN MAX] [--seeds N] [--queue Q] [--guide G] [--direction x|y]
//          [--no-dominance] [--no-bound]

#include "rectangle/branching_scheme/branching_scheme.hpp"
#include "rectangle/branching_scheme/tests/perfect_packing.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using packing::rectangle::BranchingScheme;
using packing::rectangle::Direction;
using packing::rectangle::Instance;
using packing::Objective;

// The scheme with its node dominance switched off.
class SchemeWithoutDominance : public BranchingScheme {
public:
    using BranchingScheme::BranchingScheme;
    bool dominates(const NodePtr&, const NodePtr&) const { return false; }
};

// The scheme with every bound switched off (the candidate shortcut included).
class SchemeWithoutBound : public BranchingScheme {
public:
    using BranchingScheme::BranchingScheme;
    bool bound(const NodePtr&, const NodePtr&) const { return false; }
    bool bound(const NodePtr&, const Insertion&, const NodePtr&) const { return false; }
};

struct Settings {
    Objective objective = Objective::Knapsack;
    packing::BinPos bins = 1;
    int pieces_min = 8;
    int pieces_max = 16;
    std::uint64_t seeds = 20;
    std::int64_t queue = 4096;
    packing::rectangle::GuideId guide = 4;
    Direction direction = Direction::X;
    bool dominance = true;
    bool bound = true;
};

struct RunResult {
    bool found;
    bool complete;
};

template <typename Scheme>
RunResult run(const Instance& instance, const Settings& settings)
{
    BranchingScheme::Parameters scheme_parameters;
    scheme_parameters.guide_id = settings.guide;
    scheme_parameters.direction = settings.direction;
    Scheme scheme(instance, scheme_parameters);
    treesearch::IterativeBeamSearch2Parameters<Scheme> parameters;
    parameters.verbosity_level = 0;
    parameters.minimum_size_of_the_queue = settings.queue;
    parameters.maximum_size_of_the_queue = settings.queue;
    const auto output = treesearch::iterative_beam_search_2(scheme, parameters);
    const auto& best = output.solution_pool.best();
    const bool found = scheme.leaf(best)
                       && (settings.objective == Objective::Knapsack || best->number_of_bins == settings.bins);
    return {found, output.search_complete};
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    for (int arg = 1; arg < argc; ++arg) {
        const std::string name = argv[arg];
        const auto value = [&]() -> std::string {
            if (arg + 1 >= argc) {
                std::cerr << "missing value after " << name << "\n";
                std::exit(2);
            }
            return argv[++arg];
        };
        if (name == "--objective")
            settings.objective = value() == "knapsack" ? Objective::Knapsack : Objective::BinPacking;
        else if (name == "--bins")
            settings.bins = std::stoll(value());
        else if (name == "--pieces") {
            settings.pieces_min = std::stoi(value());
            settings.pieces_max = std::stoi(value());
        } else if (name == "--seeds")
            settings.seeds = std::stoull(value());
        else if (name == "--queue")
            settings.queue = std::stoll(value());
        else if (name == "--guide")
            settings.guide = static_cast<packing::rectangle::GuideId>(std::stoi(value()));
        else if (name == "--direction")
            settings.direction = value() == "y" ? Direction::Y : Direction::X;
        else if (name == "--no-dominance")
            settings.dominance = false;
        else if (name == "--no-bound")
            settings.bound = false;
        else {
            std::cerr << "unknown argument " << name << "\n";
            return 2;
        }
    }

    std::cout << "pieces/bin  found  complete  seconds\n";
    for (int pieces = settings.pieces_min; pieces <= settings.pieces_max; ++pieces) {
        int found = 0;
        int complete = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t seed = 1; seed <= settings.seeds; ++seed) {
            const auto packing = packing::rectangle::testing::perfect_guillotine_packing(seed, pieces, settings.bins);
            // Bin packing gets one spare bin, so that the perfect packing has something to beat.
            const packing::BinPos copies = settings.objective == Objective::Knapsack ? settings.bins : settings.bins + 1;
            const Instance instance = packing::rectangle::testing::perfect_packing_instance(packing, settings.objective,
                                                                                           copies);
            const RunResult result = !settings.dominance ? run<SchemeWithoutDominance>(instance, settings)
                                     : !settings.bound   ? run<SchemeWithoutBound>(instance, settings)
                                                         : run<BranchingScheme>(instance, settings);
            found += result.found;
            complete += result.complete;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << pieces << "  " << found << "/" << settings.seeds << "  " << complete << "  " << seconds
                  << std::endl;
    }
    return 0;
}
