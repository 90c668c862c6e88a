#pragma once

#include "rectangle/benders/triplets.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/parameters.hpp"
#include "rectangle/opttools/timer.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/resource.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace packing::rectangle {

// One cut of the master for one bin type: in every bin of it, the consumptions of the bin's
// copies (n copies with schedule s consume s[0] + … + s[n − 1], the last value repeating) add up
// to at most `capacity`.
struct ResourceCut {
    double capacity = 0;
    std::vector<ResourceConsumption> consumptions;
};

// One list of cuts per bin type id.
using CutFamily = std::vector<std::vector<ResourceCut>>;
using DominancePairs = std::vector<std::pair<ItemTypeId, ItemTypeId>>;  // (dominated, dominating)

// What the decomposition hands down to its nested solves.
struct SolveSettings {
    opttools::Timer timer;
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;
    std::int64_t subproblem_queue_size = 512;
};

struct InfeasibleSubset {
    BinContent items;  // increasing item type id
    bool proven = false;
};

enum class SubsetFeasibility { Feasible, ProvenInfeasible, NotProven };

// N ones followed by one zero: the first N copies count 1 each, further copies nothing.
std::vector<double> threshold_schedule(std::int64_t n);

// The cut's consumption by a bin holding `item_counts[t]` copies of item type t.
double cut_consumption(const ResourceCut& cut, const std::vector<ItemCount>& item_counts);

// Pairs of item types (or two copies of one) that no bin of a bin type can hold together.
CutFamily compute_pair_incompatibility_cuts(const Instance& instance);

// For Knapsack: item types that another one, no less profitable, fitting inside them and in
// every bin type they fit, dominates.
DominancePairs compute_dominance_pairs(const Instance& instance);

// The one-dimensional master: areas for lengths, the cuts as hard resources of the bin types.
onedimensional::Instance build_master_instance(const Instance& instance, const CutFamily& pair_cuts,
                                               const CutFamily& dual_feasible_function_cuts,
                                               const CutFamily& triplet_cuts, const CutFamily& no_good_cuts,
                                               const DominancePairs& dominance_pairs);

onedimensional::OptimizeParameters build_master_parameters(const opttools::Timer& timer, OptimizationMode mode,
                                                           bool use_tree_search, bool use_milp_assignment,
                                                           columngeneration::SolverName solver_name);

// Whether one bin of the bin type can hold the given copies, by the rectangle optimiser.
SubsetFeasibility test_subset_feasibility(const Instance& instance, BinTypeId bin_type_id,
                                          const std::vector<ItemCount>& item_counts, const SolveSettings& settings);

// Small infeasible subsets of an infeasible bin content (never below 4 copies), smallest copies
// removed first, at most `maximum_count`.
std::vector<InfeasibleSubset> find_minimal_infeasible_subsets(const Instance& instance, BinTypeId bin_type_id,
                                                              const BinContent& content, bool proven,
                                                              const SolveSettings& settings,
                                                              std::int64_t maximum_count);

// "All but one of the subset's copies": capacity copies − 1, a threshold schedule per item type.
ResourceCut no_good_cut(const InfeasibleSubset& subset);

// Strengthens a no-good cut with the item types that knapsack bounds (the bar relaxation) show
// cannot join the subset's copies in full.
ResourceCut lift_no_good_cut(const ResourceCut& cut, const Instance& instance, BinTypeId bin_type_id,
                             const SolveSettings& settings);

}  // namespace packing::rectangle
