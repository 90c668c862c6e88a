/*
 * Turns a rectangle packing instance into a one-dimensional master over areas and produces the
 * cuts that tie the master back to geometry. Cuts share one form, a capacity with a consumption
 * schedule per item type, and build_master_instance turns them, grouped by bin type, into bin
 * resources. For a bin content known not to fit, find_minimal_infeasible_subsets shrinks it by
 * repeated calls to test_subset_feasibility, no_good_cut forbids the remaining subset, and
 * lift_no_good_cut extends that cut to further item types. Item type ids in cuts are those of the
 * rectangle instance, so the master must number its item types identically.
 */
#include "rectangle/benders/benders_master.hpp"

#include "rectangle/bar_relaxation/bar_relaxation.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/instance/item_fit.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace packing::rectangle {
namespace {

Length shorter_side(const ItemType& item_type) { return std::min(item_type.rect.x, item_type.rect.y); }

// Sequential stays sequential; every other mode, Anytime included, becomes deterministic, so a
// nested solve started through here never runs in anytime mode.
OptimizationMode nested_mode(OptimizationMode mode)
{
    return mode == OptimizationMode::NotAnytimeSequential ? OptimizationMode::NotAnytimeSequential
                                                          : OptimizationMode::NotAnytimeDeterministic;
}

// A rectangle instance with the instance's settings and one copy of the bin type.
InstanceBuilder one_bin_builder(const Instance& instance, BinTypeId bin_type_id, Objective objective)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.copy_settings(instance);
    const BinTypeId bin = builder.add_bin_type(instance, bin_type_id);
    builder.set_bin_type_copies(bin, 1);
    // With a minimum of 0 the single bin may stay empty, whatever minimum the instance sets for
    // this bin type.
    builder.set_bin_type_copies_min(bin, 0);
    return builder;
}

}  // namespace

std::vector<double> threshold_schedule(std::int64_t n)
{
    // For n = 3 this gives {1, 1, 1, 0}. The closing zero matters because the last value repeats:
    // without it a fourth copy would count 1 as well. lift_no_good_cut also relies on this shape
    // when it reads the number of copies back as size − 1.
    std::vector<double> schedule(at(n), 1.0);
    schedule.push_back(0.0);
    return schedule;
}

double cut_consumption(const ResourceCut& cut, const std::vector<ItemCount>& item_counts)
{
    double consumption = 0;
    for (const ResourceConsumption& entry : cut.consumptions) {
        // An empty schedule consumes nothing; skipping it also keeps size() − 1 below from
        // wrapping around.
        if (entry.schedule.empty())
            continue;
        const ItemCount n = item_counts[at(entry.item_type_id)];
        for (ItemCount k = 0; k < n; ++k)
            consumption += entry.schedule[std::min(at(k), entry.schedule.size() - 1)];
    }
    return consumption;
}

// Two rectangles that do not overlap are separated along x or along y, so a pair is incompatible
// when the smallest possible extents add up to too much on both axes. The second index starts at
// g, so each unordered pair is tested once and i == g stands for two copies of the same type.
CutFamily compute_pair_incompatibility_cuts(const Instance& instance)
{
    CutFamily cuts(at(instance.number_of_bin_types()));
    for (BinTypeId b = 0; b < instance.number_of_bin_types(); ++b) {
        const Length width = instance.bin_type(b).rect.x;
        const Length height = instance.bin_type(b).rect.y;
        for (ItemTypeId g = 0; g < instance.number_of_item_types(); ++g) {
            if (!instance.item_type_fits_bin_type(g, b))
                continue;
            for (ItemTypeId i = g; i < instance.number_of_item_types(); ++i) {
                if (!instance.item_type_fits_bin_type(i, b))
                    continue;
                const ItemType& first = instance.item_type(g);
                const ItemType& second = instance.item_type(i);
                bool incompatible = false;
                if (!first.oriented && !second.oriented) {
                    // Each rotatable item takes at least its shorter side on either axis, so
                    // comparing with the longer bin side rules out both. In a 10 × 8 bin, shorter
                    // sides 6 and 5 need 11 > 10, hence the pair cannot share the bin.
                    incompatible = shorter_side(first) + shorter_side(second) > std::max(width, height);
                } else if (first.oriented && second.oriented) {
                    incompatible = first.rect.x + second.rect.x > width && first.rect.y + second.rect.y > height;
                } else {
                    const ItemType& oriented = first.oriented ? first : second;
                    const ItemType& rotatable = first.oriented ? second : first;
                    // Only the rotatable item may turn, so its shorter side is the least it takes
                    // on both axes, while the oriented one keeps its own x and y.
                    incompatible = oriented.rect.x + shorter_side(rotatable) > width
                                   && oriented.rect.y + shorter_side(rotatable) > height;
                }
                if (!incompatible)
                    continue;
                ResourceCut cut;
                cut.capacity = 1;
                if (i == g) {
                    // Against capacity 1, one copy consumes 1 and a second brings the sum to 2, so
                    // a bin holds at most one copy of g.
                    cut.consumptions.push_back({g, {1, 1, 0}});
                } else {
                    // Each type counts once however many copies are present: three copies of g
                    // alone consume 1 and remain allowed, while one g with one i consumes 2 and is
                    // forbidden.
                    cut.consumptions.push_back({g, {1, 0}});
                    cut.consumptions.push_back({i, {1, 0}});
                }
                cuts[at(b)].push_back(std::move(cut));
            }
        }
    }
    return cuts;
}

DominancePairs compute_dominance_pairs(const Instance& instance)
{
    DominancePairs pairs;
    if (instance.objective() != Objective::Knapsack || instance.number_of_bin_types() == 0)
        return pairs;
    for (ItemTypeId i = 0; i < instance.number_of_item_types(); ++i) {
        // A type that fits no bin would pass the bin test below without any real check, since that
        // test only looks at bins the type fits, so it is dropped first.
        if (!instance.item_type_fits_some_bin(i))
            continue;
        const ItemType& dominated = instance.item_type(i);
        for (ItemTypeId j = 0; j < instance.number_of_item_types(); ++j) {
            if (j == i)
                continue;
            const ItemType& dominating = instance.item_type(j);
            if (dominated.profit > dominating.profit || !fits_inside(dominating, dominated))
                continue;
            bool fits_every = true;
            for (BinTypeId b = 0; b < instance.number_of_bin_types() && fits_every; ++b)
                fits_every = !instance.item_type_fits_bin_type(i, b) || instance.item_type_fits_bin_type(j, b);
            if (!fits_every)
                continue;
            // Two types of equal profit that fit inside each other would dominate one another in a
            // circle. Only the lower id is kept as dominating: for such types 2 and 5, the pair
            // (5, 2) is added and (2, 5) is skipped.
            if (dominated.profit == dominating.profit && fits_inside(dominated, dominating) && j > i)
                continue;
            pairs.emplace_back(i, j);
        }
    }
    return pairs;
}

onedimensional::Instance build_master_instance(const Instance& instance, const CutFamily& pair_cuts,
                                               const CutFamily& dual_feasible_function_cuts,
                                               const CutFamily& triplet_cuts, const CutFamily& no_good_cuts,
                                               const DominancePairs& dominance_pairs)
{
    // Bin types, then item types, then the resources: the builder checks every item type id of
    // a consumption when it is added.
    onedimensional::InstanceBuilder builder;
    builder.set_objective(instance.objective());
    // Bin and item types are added in increasing id with none skipped, because later calls pass
    // the instance's own ids to the builder.
    for (BinTypeId b = 0; b < instance.number_of_bin_types(); ++b) {
        const BinType& bin_type = instance.bin_type(b);
        const BinTypeId id = builder.add_bin_type(bin_type.area());
        builder.set_bin_type_cost(id, bin_type.cost);
        builder.set_bin_type_copies(id, bin_type.copies);
        builder.set_bin_type_copies_min(id, bin_type.copies_min);
    }
    EligibilityId next_eligibility = 0;
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t) {
        const ItemType& item_type = instance.item_type(t);
        const ItemTypeId id = builder.add_item_type(item_type.area());
        builder.set_item_type_copies(id, item_type.copies);
        builder.set_item_type_copies_min(id, item_type.copies_min);
        if (instance.objective() == Objective::Knapsack)
            builder.set_item_type_profit(id, item_type.profit);
        bool fits_every = true;
        for (BinTypeId b = 0; b < instance.number_of_bin_types() && fits_every; ++b)
            fits_every = instance.item_type_fits_bin_type(t, b);
        // Only a type that misses some bin type gets an eligibility id, and that id is given to
        // exactly the bin types it fits. If type 1 alone is restricted, it receives eligibility 0
        // and the others receive none.
        if (fits_every)
            continue;
        const EligibilityId eligibility = next_eligibility++;
        builder.set_item_type_eligibility(id, eligibility);
        for (BinTypeId b = 0; b < instance.number_of_bin_types(); ++b)
            if (instance.item_type_fits_bin_type(t, b))
                builder.add_bin_type_eligibility(b, eligibility);
    }
    for (BinTypeId b = 0; b < instance.number_of_bin_types(); ++b) {
        // Every family is indexed by bin type id without a check, so each needs a list, possibly
        // empty, for every bin type. The cuts get no penalty option, while the bin type's own
        // resources below keep their penalty settings.
        for (const CutFamily* family : {&pair_cuts, &dual_feasible_function_cuts, &triplet_cuts, &no_good_cuts})
            for (const ResourceCut& cut : (*family)[at(b)]) {
                const ResourceId resource = builder.add_bin_type_resource(b, cut.capacity, false, 0);
                for (const ResourceConsumption& entry : cut.consumptions)
                    builder.add_resource_consumption(b, resource, entry.item_type_id, entry.schedule);
            }
        for (const BinTypeResource& own : instance.bin_type(b).resources) {
            const ResourceId resource = builder.add_bin_type_resource(b, own.capacity, own.penalize, own.penalty);
            for (const ResourceConsumption& entry : own.consumptions)
                builder.add_resource_consumption(b, resource, entry.item_type_id, entry.schedule);
        }
    }
    for (const auto& [dominated, dominating] : dominance_pairs)
        builder.add_item_type_precedence(dominated, dominating);
    return builder.build();
}

onedimensional::OptimizeParameters build_master_parameters(const opttools::Timer& timer, OptimizationMode mode,
                                                           bool use_tree_search, bool use_milp_assignment,
                                                           columngeneration::SolverName solver_name)
{
    onedimensional::OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer = timer;
    parameters.optimization_mode = nested_mode(mode);
    parameters.use_tree_search = use_tree_search;
    parameters.use_milp_assignment = use_milp_assignment;
    parameters.linear_programming_solver = solver_name;
    return parameters;
}

SubsetFeasibility test_subset_feasibility(const Instance& instance, BinTypeId bin_type_id,
                                          const std::vector<ItemCount>& item_counts, const SolveSettings& settings)
{
    // Without any copy there is nothing to place, so the answer needs no solve.
    if (std::none_of(item_counts.begin(), item_counts.end(), [](ItemCount n) { return n > 0; }))
        return SubsetFeasibility::Feasible;
    InstanceBuilder builder = one_bin_builder(instance, bin_type_id, Objective::Feasibility);
    for (ItemTypeId t = 0; t < static_cast<ItemTypeId>(item_counts.size()); ++t)
        if (item_counts[at(t)] > 0) {
            // The sub-instance contains only the types with copies, so its ids can differ from t;
            // the copies must be set through the returned id.
            const ItemTypeId id = builder.add_item_type(instance, t);
            builder.set_item_type_copies(id, item_counts[at(t)]);
        }
    const Instance sub = builder.build();
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer = settings.timer;
    parameters.optimization_mode = nested_mode(settings.optimization_mode);
    parameters.not_anytime_tree_search_queue_size = settings.subproblem_queue_size;
    parameters.linear_programming_solver_name = settings.linear_programming_solver_name;
    const Output output = optimize(sub, parameters);
    // A packing that was found settles the question. Otherwise infeasibility counts as proven only
    // when the optimiser says so; a solve that ends with neither gives NotProven.
    if (output.solution_pool.best().feasible())
        return SubsetFeasibility::Feasible;
    return output.is_proven_infeasible ? SubsetFeasibility::ProvenInfeasible : SubsetFeasibility::NotProven;
}

// Depth-first search over removals of single copies. The content passed in must already have
// failed, with `proven` telling whether that was a proof, since it is not tested again here. With
// fewer than 5 copies it is returned as the only subset without any solve.
std::vector<InfeasibleSubset> find_minimal_infeasible_subsets(const Instance& instance, BinTypeId bin_type_id,
                                                              const BinContent& content, bool proven,
                                                              const SolveSettings& settings,
                                                              std::int64_t maximum_count)
{
    std::vector<ItemTypeId> copies;
    for (const auto& [item_type_id, count] : content)
        for (ItemCount k = 0; k < count; ++k)
            copies.push_back(item_type_id);
    // Sorting by id first and then stably by area gives equal areas a fixed order, so the search
    // does not depend on the order of the content.
    std::sort(copies.begin(), copies.end());
    std::stable_sort(copies.begin(), copies.end(), [&instance](ItemTypeId a, ItemTypeId b) {
        return instance.item_type(a).area() < instance.item_type(b).area();
    });
    std::vector<bool> removed(copies.size(), false);
    std::vector<InfeasibleSubset> subsets;
    const auto unmarked_counts = [&]() {
        std::vector<ItemCount> counts(at(instance.number_of_item_types()), 0);
        for (std::size_t pos = 0; pos < copies.size(); ++pos)
            if (!removed[pos])
                ++counts[at(copies[pos])];
        return counts;
    };
    // `remaining` is the number of copies not marked as removed. The lambda receives itself as an
    // argument in order to recurse, and all levels share `removed` and `subsets`.
    const auto explore = [&](const auto& self, std::int64_t remaining, std::size_t start, bool is_proven) -> void {
        bool smaller_found = false;
        for (std::size_t p = start; p < copies.size() && static_cast<std::int64_t>(subsets.size()) < maximum_count;
             ++p) {
            removed[p] = true;
            // A removal from 5 copies leaves 4, the smallest set tested; at 4 the loop tests
            // nothing and the set is recorded as it stands.
            if (remaining >= 5) {
                const SubsetFeasibility answer =
                    test_subset_feasibility(instance, bin_type_id, unmarked_counts(), settings);
                if (answer != SubsetFeasibility::Feasible) {
                    // Continuing at p + 1 removes copies in increasing position, so the same set
                    // of positions is not reached twice. The proof flag survives only if every
                    // test along the path was a proof; NotProven still shrinks the set but clears
                    // it.
                    self(self, remaining - 1, p + 1, is_proven && answer == SubsetFeasibility::ProvenInfeasible);
                    smaller_found = true;
                }
            }
            // Restoring the mark is what lets the next position start from the same set as this
            // one did.
            removed[p] = false;
        }
        // A set is recorded only when no removal tried from it stayed infeasible, since otherwise
        // the deeper calls have dealt with the smaller ones. The count is tested again because
        // those calls may have filled the list.
        if (smaller_found || static_cast<std::int64_t>(subsets.size()) >= maximum_count)
            return;
        InfeasibleSubset subset;
        const std::vector<ItemCount> counts = unmarked_counts();
        for (ItemTypeId t = 0; t < static_cast<ItemTypeId>(counts.size()); ++t)
            if (counts[at(t)] > 0)
                subset.items.emplace_back(t, counts[at(t)]);
        subset.proven = is_proven;
        subsets.push_back(std::move(subset));
    };
    explore(explore, static_cast<std::int64_t>(copies.size()), 0, proven);
    return subsets;
}

ResourceCut no_good_cut(const InfeasibleSubset& subset)
{
    ResourceCut cut;
    ItemCount total = 0;
    for (const auto& [item_type_id, count] : subset.items) {
        total += count;
        cut.consumptions.push_back({item_type_id, threshold_schedule(count)});
    }
    // Three copies of one type and two of another give capacity 4: the full subset consumes 5 and
    // is cut off, while dropping any copy brings it to 4. The subset must not be empty, as the
    // capacity would then be −1.
    cut.capacity = static_cast<double>(total - 1);
    return cut;
}

// Sequential lifting: for each type outside the cut, one copy is forced into the bin and the
// consumption the cut's other types can still reach is bounded. The capacity left over becomes the
// new type's share. The input must have the form made by no_good_cut, as n and the copies are
// derived from it.
ResourceCut lift_no_good_cut(const ResourceCut& cut, const Instance& instance, BinTypeId bin_type_id,
                             const SolveSettings& settings)
{
    const double n = cut.capacity + 1;
    struct Lifted {
        ItemTypeId item_type_id;
        ItemCount copies;
        Profit profit;
    };
    std::vector<Lifted> lifting;
    for (const ResourceConsumption& entry : cut.consumptions)
        lifting.push_back({entry.item_type_id, static_cast<ItemCount>(entry.schedule.size()) - 1, 1.0});
    ResourceCut lifted = cut;
    for (ItemTypeId e = 0; e < instance.number_of_item_types(); ++e) {
        const bool in_cut = std::any_of(cut.consumptions.begin(), cut.consumptions.end(),
                                        [e](const ResourceConsumption& entry) { return entry.item_type_id == e; });
        if (in_cut || !instance.item_type_fits_bin_type(e, bin_type_id))
            continue;
        // Each extension holds without the later ones, so stopping early returns a weaker but
        // still valid cut.
        if (settings.timer.needs_to_end())
            return lifted;
        InstanceBuilder builder = one_bin_builder(instance, bin_type_id, Objective::Knapsack);
        for (const Lifted& entry : lifting) {
            const ItemTypeId id = builder.add_item_type(instance, entry.item_type_id);
            builder.set_item_type_profit(id, entry.profit);
            builder.set_item_type_copies(id, entry.copies);
            builder.set_item_type_copies_min(id, 0);
        }
        const ItemTypeId candidate = builder.add_item_type(instance, e);
        // The forced copy earns nothing, so the bound measures only what the types already in the
        // cut consume beside it.
        builder.set_item_type_profit(candidate, 0);
        builder.set_item_type_copies(candidate, 1);
        builder.set_item_type_copies_min(candidate, 1);
        const Instance knapsack = builder.build();
        BarRelaxationParameters parameters;
        parameters.verbosity_level = 0;
        parameters.timer = settings.timer;
        parameters.linear_programming_solver_name = settings.linear_programming_solver_name;
        // Unlike nested_mode, this maps the modes other than sequential to NotAnytime.
        parameters.optimization_mode = settings.optimization_mode == OptimizationMode::NotAnytimeSequential
                                           ? OptimizationMode::NotAnytimeSequential
                                           : OptimizationMode::NotAnytime;
        const BarRelaxationOutput output = bar_relaxation(knapsack, parameters);
        // With n = 5 and a bound of 2, t = 4 − 2 = 2, so the new type may consume up to 2. A bound
        // of 4 leaves nothing and the type is skipped.
        const double t = (n - 1) - output.knapsack_bound;
        if (!(t > 0))
            continue;
        // Rounding down keeps the share within the proven slack; the small tolerance lets
        // 1.9999999 count as 2 despite rounding error in the bound.
        const auto v = static_cast<std::int64_t>(std::floor(t + 1e-6));
        if (v <= 0)
            continue;
        // Up to v copies count 1 each, so any number of them consumes at most v, and the presence
        // of one already limits the rest to n − 1 − v.
        lifted.consumptions.push_back({e, threshold_schedule(v)});
        // Later candidates must reckon with this type too. One copy with profit v covers the most
        // that any number of its copies can consume in the cut.
        lifting.push_back({e, 1, static_cast<Profit>(v)});
    }
    return lifted;
}

}  // namespace packing::rectangle
