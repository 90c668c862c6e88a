#pragma once

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"
#include "rectangle/packing/quantities.hpp"

#include <functional>

namespace packing::rectangle {

// Runs one algorithm as a job of the optimiser: builds the algorithm's parameters from the
// optimise parameters, runs it on the instance, and passes its solutions and bounds to the
// formatter.
using AlgorithmWrapper = std::function<void(const Instance&, const OptimizeParameters&, AlgorithmFormatter&)>;
struct AlgorithmWrappers;
// The column generation also starts from the bin-packing bound known when its job is created,
// and solves its pricing knapsacks with the optimiser's own algorithms.
using ColumnGenerationWrapper =
    std::function<void(const Instance&, const OptimizeParameters&, AlgorithmFormatter&,
                       BinCount initial_bin_packing_bound, const AlgorithmWrappers& pricing_algorithms)>;

// The algorithms the optimiser can run, one entry per job kind in the order the jobs are
// created. An empty entry is an algorithm the engine does not carry: its job is not started.
struct AlgorithmWrappers {
    AlgorithmWrapper tree_search;
    AlgorithmWrapper tree_search_maximal_spaces;
    AlgorithmWrapper benders_decomposition;
    AlgorithmWrapper benders_decomposition_contiguity;
    AlgorithmWrapper sequential_single_knapsack;
    AlgorithmWrapper sequential_value_correction;
    AlgorithmWrapper dichotomic_search;
    ColumnGenerationWrapper column_generation;
    AlgorithmWrapper conservative_scales;
    AlgorithmWrapper bar_relaxation;
};

// The tree search over the skyline branching scheme, as a job: reports "TS " and the run's
// comment, and the bounds that complete runs prove.
void run_tree_search(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter);

// The tree search over the maximal-spaces branching scheme, as a job: reports "TSMS " and the
// search's comment, and the bounds that a search of the whole tree proves.
void run_tree_search_maximal_spaces(const Instance& instance, const OptimizeParameters& parameters,
                                    AlgorithmFormatter& formatter);

// Sequential single knapsack: single iterations of the sequential value correction whose
// knapsacks search ever wider, repeated until the end; reports "SSK q " and the queue size.
void run_sequential_value_correction(const Instance& instance, const OptimizeParameters& parameters,
                                     AlgorithmFormatter& formatter);

// Sequential value correction over many iterations; reports "SVC it " and the iteration.
void run_sequential_value_correction_2(const Instance& instance, const OptimizeParameters& parameters,
                                       AlgorithmFormatter& formatter);

// The dichotomic search over the waste percentage, repeated with ever wider bin packings in the
// anytime mode; reports "DS q ", the queue size, " w " and the waste percentage of the probe.
void run_dichotomic_search(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter);

// The column-generation heuristic, as a job: subset-row cuts in every round, each pricing
// knapsack solved by the optimiser with the given algorithms (a dual pricing with the Benders
// decomposition too); reports "CG " and the heuristic's comment, and its bounds.
void run_column_generation(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter, BinCount initial_bin_packing_bound,
                           const AlgorithmWrappers& pricing_algorithms);

// The Benders decomposition, as a job: reports "BD " and its iteration count, and its bounds.
void run_benders_decomposition(const Instance& instance, const OptimizeParameters& parameters,
                               AlgorithmFormatter& formatter);

// The Benders decomposition with contiguity, as a job: reports "BDC " and its iteration count,
// and its bounds.
void run_benders_decomposition_contiguity(const Instance& instance, const OptimizeParameters& parameters,
                                          AlgorithmFormatter& formatter);

// Conservative scales and the bar relaxation, as jobs: bounds only.
void run_conservative_scales(const Instance& instance, const OptimizeParameters& parameters,
                             AlgorithmFormatter& formatter);
void run_bar_relaxation(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter);

// The algorithms of this engine build.
const AlgorithmWrappers& engine_algorithm_wrappers();

}  // namespace packing::rectangle
