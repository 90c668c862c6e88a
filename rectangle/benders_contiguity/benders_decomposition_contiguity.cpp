/*
 * Packs one bin by alternating a one-dimensional master, which fixes the x position and rotation
 * of the chosen items, with a check that looks for matching y positions. A selection without y
 * positions adds a cut to a list that is passed to each later master run. Under Knapsack the
 * rejected items are first solved again as a Feasibility instance by a nested call, because they
 * may still fit at other x. The loop ends on a packing, on proven infeasibility, on an undecided
 * step or on a limit.
 */
#include "rectangle/benders_contiguity/benders_decomposition_contiguity.hpp"

#include "rectangle/benders_contiguity/contiguity_check.hpp"
#include "rectangle/benders_contiguity/contiguity_conflicts.hpp"
#include "rectangle/benders_contiguity/contiguity_solvers.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/solution/solution_builder.hpp"

#include <random>
#include <stdexcept>
#include <string>

namespace packing::rectangle {
namespace {

using onedimensional_contiguity::Candidate;
using onedimensional_contiguity::NoGoodCut;
using onedimensional_contiguity::OnedimensionalContiguityResult;

// Whether the selected items alone can be packed (at any x), under Knapsack.
struct SelectedItemsCheck {
    std::int32_t status = 2;  // 0 packable, 1 not packable, 2 undecided
    Solution solution;
};

// Recursion is one level deep: the nested instance has the Feasibility objective, and only the
// Knapsack branch calls this function.
SelectedItemsCheck check_selected_items(const Instance& instance, const std::vector<Candidate>& selected,
                                        const BendersDecompositionContiguityParameters& parameters)
{
    // Each candidate stands for one copy, so two candidates of the same type give a count of 2.
    std::vector<ItemCount> counts(at(instance.number_of_item_types()), 0);
    for (const Candidate& candidate : selected)
        ++counts[at(candidate.item_type_id)];
    InstanceBuilder builder;
    builder.set_objective(Objective::Feasibility);
    builder.copy_settings(instance);
    builder.add_bin_type(instance, 0);
    // Maps the types of the smaller instance back: if only types 1 and 3 are selected, it becomes
    // {1, 3}.
    std::vector<ItemTypeId> original_ids;
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t) {
        if (counts[at(t)] == 0)
            continue;
        const ItemTypeId id = builder.add_item_type(instance, t);
        builder.set_item_type_copies(id, counts[at(t)]);
        original_ids.push_back(t);
    }
    const Instance sub_instance = builder.build();

    // The iteration limit is not handed on, so the nested run keeps the default of no limit and
    // depends on the timer to stop early.
    BendersDecompositionContiguityParameters sub_parameters;
    sub_parameters.verbosity_level = 0;
    sub_parameters.timer = parameters.timer;
    sub_parameters.optimization_mode = parameters.optimization_mode;
    sub_parameters.master_use_tree_search = parameters.master_use_tree_search;
    sub_parameters.linear_programming_solver_name = parameters.linear_programming_solver_name;
    sub_parameters.master_queue_size = parameters.master_queue_size;
    sub_parameters.seed = parameters.seed;
    const BendersDecompositionContiguityOutput sub_output =
        benders_decomposition_contiguity(sub_instance, sub_parameters);

    // Starts as undecided and stays so when the nested run ends without a proof or a full packing.
    // A packing that leaves out a copy does not count as packable.
    SelectedItemsCheck check{2, Solution(instance)};
    const Solution& packed = sub_output.solution_pool.best();
    if (sub_output.is_proven_infeasible) {
        check.status = 1;
    } else if (packed.feasible() && packed.number_of_items() == sub_instance.number_of_items()) {
        check.status = 0;
        if (packed.number_of_different_bins() > 0)
            check.solution.append(packed, 0, 1, {0}, original_ids);
    }
    return check;
}

// y[i] must belong to selected[i]. An empty selection gives a solution without bins.
Solution selection_solution(const Instance& instance, const std::vector<Candidate>& selected,
                            const std::vector<Length>& y)
{
    SolutionBuilder builder(instance);
    if (!selected.empty()) {
        const BinPos bin = builder.add_bin(0, 1);
        for (std::size_t i = 0; i < selected.size(); ++i)
            builder.add_item(bin, selected[i].item_type_id, {selected[i].position, y[i]}, selected[i].rotate);
    }
    return builder.build();
}

}  // namespace

BendersDecompositionContiguityOutput benders_decomposition_contiguity(
    const Instance& instance, const BendersDecompositionContiguityParameters& parameters)
{
    const Objective objective = instance.objective();
    // Both the master and the check work on bin type 0 as a single bin, so other instances are
    // refused before any output is started.
    if ((objective != Objective::Knapsack && objective != Objective::Feasibility)
        || instance.number_of_bin_types() != 1 || instance.bin_type(0).copies != 1)
        throw std::invalid_argument(__PRETTY_FUNCTION__);

    BendersDecompositionContiguityOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    const Length width = instance.bin_type(0).rect.x;
    const Length height = instance.bin_type(0).rect.y;
    const opttools::Timer& timer = parameters.timer;
    // Lives outside the loop, so successive shrinkings continue one random sequence instead of
    // repeating the same shuffles.
    std::mt19937_64 generator(parameters.seed);
    std::vector<NoGoodCut> cuts;
    // Reads the counter when called, so a packing found before any cut is labelled "BDC it 0".
    const auto comment = [&output] { return "BDC it " + std::to_string(output.number_of_iterations); };

    for (;;) {
        // A limit of 0 leaves before the first master run.
        if (parameters.maximum_number_of_iterations >= 0
            && static_cast<std::int64_t>(output.number_of_iterations) >= parameters.maximum_number_of_iterations)
            break;
        if (timer.needs_to_end())
            break;

        OnedimensionalContiguityResult master;
        if (parameters.master_use_tree_search) {
            onedimensional_contiguity::TreeSearchParameters master_parameters;
            master_parameters.verbosity_level = 0;
            master_parameters.timer = timer;
            // Every mode other than the sequential one, Anytime included, runs the tree search as
            // deterministic.
            master_parameters.optimization_mode = parameters.optimization_mode == OptimizationMode::NotAnytimeSequential
                                                      ? OptimizationMode::NotAnytimeSequential
                                                      : OptimizationMode::NotAnytimeDeterministic;
            master_parameters.queue_size = parameters.master_queue_size;
            master = onedimensional_contiguity::tree_search(instance, cuts, master_parameters);
        } else {
            onedimensional_contiguity::MilpParameters master_parameters;
            master_parameters.verbosity_level = 0;
            master_parameters.timer = timer;
            master_parameters.linear_programming_solver_name = parameters.linear_programming_solver_name;
            master = onedimensional_contiguity::milp(instance, cuts, master_parameters);
        }
        // Leaves before the status is read, so a master that ran into the time limit is not taken
        // as a proof of infeasibility.
        if (timer.needs_to_end())
            break;
        // The verdict includes the cuts added so far. It carries over to the whole problem only
        // while each cut removes nothing but selections that cannot be packed, a rule to keep when
        // changing the cuts.
        if (master.status == 1) {
            formatter.update_infeasible();
            break;
        }
        if (master.status == 2)
            break;
        // A master stopped by its beam width or time limit gives a selection, not a bound.
        if (objective == Objective::Knapsack && master.optimal)
            formatter.update_knapsack_bound(master.value);
        if (timer.needs_to_end())
            break;

        // An empty selection skips the check and counts as realised, with no y positions needed.
        onedimensional_contiguity::ContiguityCheckResult check{0, {}};
        if (!master.candidates.empty()) {
            std::vector<onedimensional_contiguity::IntervalItem> items;
            // Pushed in candidate order, because selection_solution pairs the resulting y
            // positions with the candidates by index.
            for (const Candidate& candidate : master.candidates)
                items.push_back({candidate.position, candidate.length, candidate.height});
            check = onedimensional_contiguity::check_contiguity_selection(width, height, items, timer);
        }
        // Without a verdict neither a packing nor a cut is justified, so the method stops here.
        if (check.status == 2)
            break;
        if (check.status == 0) {
            formatter.update_solution(selection_solution(instance, master.candidates, check.y), comment());
            break;
        }
        // The check rejected these x positions, not the item set. A Knapsack cut is therefore
        // added only once the same copies are proven unpackable at any x.
        if (objective == Objective::Knapsack) {
            const SelectedItemsCheck selected = check_selected_items(instance, master.candidates, parameters);
            if (selected.status == 2)
                break;
            // The same copies are packed, only at other x, so the master's choice of items is
            // realised and no cut is needed.
            if (selected.status == 0) {
                formatter.update_solution(selected.solution, comment() + " (LBD)");
                break;
            }
            cuts.push_back(onedimensional_contiguity::build_no_good_cut(instance, master.candidates));
        } else {
            // Each step receives the conflict left by the previous one. A smaller conflict makes a
            // stronger cut, since it excludes every selection that contains it and not just this
            // one. Only the last step uses the random generator.
            std::vector<Candidate> conflict = master.candidates;
            conflict = onedimensional_contiguity::shrink_conflict_by_sides(width, height, std::move(conflict), timer);
            conflict = onedimensional_contiguity::shrink_conflict_by_units(width, height, std::move(conflict), timer);
            conflict = onedimensional_contiguity::shrink_conflict_by_removal(width, height, std::move(conflict),
                                                                             instance, generator, timer);
            cuts.push_back(onedimensional_contiguity::build_lifted_cut(width, instance, conflict, parameters));
        }
        // Reached only after a cut was added, so the counter equals the size of the cut list.
        ++output.number_of_iterations;
    }
    // Every way out of the loop is a break, so the closing step also runs after a time limit or an
    // undecided result.
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
