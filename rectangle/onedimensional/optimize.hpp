#pragma once

#include "rectangle/onedimensional/algorithm_formatter.hpp"
#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/output.hpp"
#include "rectangle/onedimensional/parameters.hpp"
#include "rectangle/packing/algorithm_jobs.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace packing::onedimensional {

// Runs one algorithm as a job of the optimiser: builds the algorithm's parameters from the
// optimise parameters, runs it on the instance, and passes its solutions and bounds to the
// formatter.
using AlgorithmRunner = std::function<void(const Instance&, const OptimizeParameters&, AlgorithmFormatter&)>;
// The column generation and the assignment model also start from the bin-packing bound known
// when their job is created.
using BoundedAlgorithmRunner =
    std::function<void(const Instance&, const OptimizeParameters&, AlgorithmFormatter&, std::int64_t bound)>;

// The algorithms the optimiser can run, one entry per job kind in the order the jobs are
// created, and how their threads start. An empty entry is an algorithm this build does not
// carry: its switch starts nothing.
struct AlgorithmRunners {
    AlgorithmRunner tree_search;
    AlgorithmRunner sequential_single_knapsack;
    AlgorithmRunner sequential_value_correction;
    AlgorithmRunner dichotomic_search;
    BoundedAlgorithmRunner column_generation;
    BoundedAlgorithmRunner milp_assignment;
    JobRunnerHooks hooks;
};

// The algorithms of this engine build.
const AlgorithmRunners& engine_algorithm_runners();

// The switches of the six jobs, in creation order.
struct AlgorithmSwitches {
    bool tree_search = false;
    bool sequential_single_knapsack = false;
    bool sequential_value_correction = false;
    bool dichotomic_search = false;
    bool column_generation = false;
    bool milp_assignment = false;

    bool any() const
    {
        return tree_search || sequential_single_knapsack || sequential_value_correction || dichotomic_search
               || column_generation || milp_assignment;
    }
    bool operator==(const AlgorithmSwitches&) const = default;
};

// The jobs an optimisation runs: the switches of the parameters, adjusted to the objective,
// and when none is left on, a set chosen from the items per bin and the copies per item type.
AlgorithmSwitches choose_algorithms(const Instance& instance, const OptimizeParameters& parameters);

// The single entry into one-dimensional packing. Proves plain infeasibility, reduces the
// instance (unless switched off) and solves the reduced one in a nested call whose solutions
// and bounds it maps back; that call computes the cheap bounds (the trivial ones, the dual
// feasible functions on small instances with one bin type), solves a knapsack with one bin by
// dynamic programming, and otherwise runs the chosen algorithms as jobs: side by side on
// threads, one after another in the not-anytime-sequential mode, each into a private output
// merged in creation order in the not-anytime-deterministic mode. Every job stops once the
// best solution meets a bound. Keeps all its state in its own locals, so nested and
// concurrent calls are safe. Raises the exception of the failed job created last, once every
// job and the memory watchdog have ended.
Output optimize(const Instance& instance, const OptimizeParameters& parameters);
Output optimize(const Instance& instance, const OptimizeParameters& parameters, const AlgorithmRunners& runners);

// Steps of `optimize` that run before any job.
// The bounds that lengths alone give: the fractional knapsack profit, the bins that the total
// length needs, and the cost of the bins that variable-sized packing cannot leave out.
void update_trivial_bounds(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter);
void optimize_dual_feasible_functions(const Instance& instance, const OptimizeParameters& parameters,
                                      AlgorithmFormatter& formatter);
// A knapsack with one bin, exactly: items in binary chunks of copies, by dynamic programming;
// reports the packing ("DP") and, once the programme has proved it optimal, its profit as the
// bound.
void optimize_single_bin_knapsack(const Instance& instance, const OptimizeParameters& parameters,
                                  AlgorithmFormatter& formatter);

// The job runners (comments "TS ", "SSK q ", "SVC it ", "DS q ... w ", "CG ", "MA ").
void run_tree_search(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter);
void run_sequential_single_knapsack(const Instance& instance, const OptimizeParameters& parameters,
                                    AlgorithmFormatter& formatter);
void run_sequential_value_correction(const Instance& instance, const OptimizeParameters& parameters,
                                     AlgorithmFormatter& formatter);
void run_dichotomic_search(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter);
void run_column_generation(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter, std::int64_t bound);
// The assignment model on the mixed-integer solver ("MA " and the model's comment).
void run_milp_assignment(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter,
                         std::int64_t bound);

}  // namespace packing::onedimensional
