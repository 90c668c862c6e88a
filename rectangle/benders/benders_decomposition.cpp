/*
 * Solves a rectangle packing instance by alternating between a one-dimensional master problem,
 * which decides what shares a bin, and geometric checks of the bins it proposes. The checks run in
 * order: dual-feasible-function cuts, incompatible triplets, then rectangle sub-problems. Cuts are
 * collected per bin type and fed to a rebuilt master, whose bound is reported as long as the cuts
 * are known to be valid. The loop ends when each proposed bin can be placed, the best solution
 * matches the master, or a limit is reached.
 */
#include "rectangle/benders/benders_decomposition.hpp"

#include "rectangle/dual_feasible_functions/dual_feasible_functions.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/opttools/report_label.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <chrono>
#include <stdexcept>
#include <string>

namespace packing::rectangle {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Throws if a collected cut forbids a bin of the best solution, since such a bin is known to be
// packable and the cut must then be wrong. It makes sense only while the cuts are claimed to be
// valid. A solution without bins passes.
void check_cuts_against_best_solution(const Instance& instance, const Solution& solution,
                                      const CutFamily& dual_feasible_function_cuts, const CutFamily& triplet_cuts,
                                      const CutFamily& no_good_cuts)
{
    const std::array<std::pair<const CutFamily*, const char*>, 3> families = {{
        {&dual_feasible_function_cuts, ": a dual-feasible-function cut excludes the current best solution."},
        {&triplet_cuts, ": a triplet-incompatibility cut excludes the current best solution."},
        {&no_good_cuts, ": a no-good cut excludes the current best solution."},
    }};
    for (BinTypeId b = 0; b < instance.number_of_bin_types(); ++b)
        for (const auto& [family, message] : families)
            for (const ResourceCut& cut : (*family)[at(b)])
                for (BinPos bin_pos = 0; bin_pos < solution.number_of_different_bins(); ++bin_pos) {
                    const SolutionBin& bin = solution.bin(bin_pos);
                    if (bin.bin_type_id != b)
                        continue;
                    // Cuts apply to the content of one bin, so the copies are counted anew for
                    // each bin.
                    std::vector<ItemCount> counts(at(instance.number_of_item_types()), 0);
                    for (const SolutionItem& item : bin.items)
                        ++counts[at(item.item_type_id)];
                    // The 1e-6 absorbs rounding in the consumption, so a bin that exactly fills
                    // the capacity is not reported.
                    if (cut_consumption(cut, counts) > cut.capacity + 1e-6)
                        throw std::logic_error(std::string(__PRETTY_FUNCTION__) + message);
                }
}

// Master bins whose geometry the triplet arrangement can settle on its own: nothing but the
// three rectangles can make them infeasible.
bool triplet_arrangement_decides(const Instance& instance, BinTypeId bin_type_id)
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    // A defect, a finite maximum weight or an unloading rule could reject an arrangement that the
    // three rectangles alone allow, so a bin with one of these needs the full sub-problem.
    return bin_type.defects.empty() && !std::isfinite(bin_type.maximum_weight)
           && instance.unloading_constraint() == UnloadingConstraint::None;
}

}  // namespace

nlohmann::json BendersDecompositionOutput::to_json() const
{
    // Starts from the base object, so the fields below extend the general output instead of
    // replacing it.
    nlohmann::json json_output = Output::to_json();
    json_output["NumberOfIterations"] = number_of_iterations;
    json_output["NumberOfDualFeasibleFunctionTerminations"] = number_of_dual_feasible_function_terminations;
    json_output["NumberOfTripletTerminations"] = number_of_triplet_terminations;
    json_output["NumberOfSubproblemTerminations"] = number_of_subproblem_terminations;
    json_output["MasterTime"] = master_time;
    json_output["DualFeasibleFunctionsTime"] = dual_feasible_functions_time;
    json_output["TripletsTime"] = triplets_time;
    json_output["SubproblemTime"] = subproblem_time;
    json_output["MinimalInfeasibleSubsetsTime"] = minimal_infeasible_subsets_time;
    json_output["LiftingTime"] = lifting_time;
    return json_output;
}

void BendersDecompositionOutput::format(std::ostream& os) const
{
    Output::format(os);
    const int width = format_width();
    // Generic in the value because both counters and times in seconds go through it.
    const auto line = [&os, width](const char* label, const auto& value) {
        opttools::write_label(os, label, width);
        os << value << std::endl;
    };
    line("Number of iterations: ", number_of_iterations);
    line("Number of dual feasible function terminations: ", number_of_dual_feasible_function_terminations);
    line("Number of triplet terminations: ", number_of_triplet_terminations);
    line("Number of subproblem terminations: ", number_of_subproblem_terminations);
    line("Master time (s): ", master_time);
    line("Dual feasible functions time (s): ", dual_feasible_functions_time);
    line("Triplets time (s): ", triplets_time);
    line("Subproblem time (s): ", subproblem_time);
    line("Minimal infeasible subsets time (s): ", minimal_infeasible_subsets_time);
    line("Lifting time (s): ", lifting_time);
}

// Lists the item types of one master bin with their counts, in increasing id order and without
// zeros: items 2, 0, 2 give (0, 1), (2, 2). The ids are used as ids of the rectangle instance, so
// the master must keep the same item type numbering.
BinContent bin_item_counts(const onedimensional::SolutionBin& bin, ItemTypeId number_of_item_types)
{
    std::vector<ItemCount> counts(at(number_of_item_types), 0);
    for (const onedimensional::SolutionItem& item : bin.items)
        ++counts[at(item.item_type_id)];
    BinContent content;
    for (ItemTypeId t = 0; t < number_of_item_types; ++t)
        if (counts[at(t)] > 0)
            content.emplace_back(t, counts[at(t)]);
    return content;
}

// The cut families, cuts_valid and the output live across iterations; the master and its solution
// are made anew in each one. A stage that finds cuts skips the later stages, so the full
// sub-problems see only master solutions in which the two earlier checks found nothing.
BendersDecompositionOutput benders_decomposition(const Instance& instance,
                                                 const BendersDecompositionParameters& parameters)
{
    BendersDecompositionOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    const Objective objective = instance.objective();
    const ItemTypeId number_of_item_types = instance.number_of_item_types();
    const bool anytime = parameters.optimization_mode == OptimizationMode::Anytime;
    // Pair cuts and dominance pairs depend on the instance alone, so they are computed once and
    // passed to each master.
    const CutFamily pair_cuts = compute_pair_incompatibility_cuts(instance);
    const DominancePairs dominance_pairs = compute_dominance_pairs(instance);
    CutFamily dual_feasible_function_cuts(at(instance.number_of_bin_types()));
    CutFamily triplet_cuts(at(instance.number_of_bin_types()));
    CutFamily no_good_cuts(at(instance.number_of_bin_types()));
    // Turns false for good once a cut rests on a subset not proven infeasible. Such a cut may
    // exclude packable bins, so the master is then no longer a relaxation: its bounds are not
    // reported, and the check against the best solution is skipped.
    bool cuts_valid = true;
    std::int64_t subproblem_iterations = 0;
    SolveSettings settings;
    settings.timer = parameters.timer;
    settings.optimization_mode = parameters.optimization_mode;
    settings.linear_programming_solver_name = parameters.linear_programming_solver_name;
    settings.subproblem_queue_size = parameters.subproblem_queue_size;
    const opttools::Timer& timer = parameters.timer;

    while (true) {
        // A negative limit means none, and Anytime mode ignores the limit. A limit of 0 stops
        // before the first master, without a bound or a solution.
        if (!anytime && parameters.maximum_number_of_iterations >= 0
            && static_cast<std::int64_t>(output.number_of_iterations) >= parameters.maximum_number_of_iterations)
            break;

        // Master.
        auto start = std::chrono::steady_clock::now();
        const onedimensional::Instance master = build_master_instance(
            instance, pair_cuts, dual_feasible_function_cuts, triplet_cuts, no_good_cuts, dominance_pairs);
        const onedimensional::OptimizeParameters master_parameters = build_master_parameters(
            timer, parameters.optimization_mode, parameters.master_use_tree_search,
            parameters.master_use_milp_assignment, parameters.linear_programming_solver_name);
        const onedimensional::Output master_output = onedimensional::optimize(master, master_parameters);
        output.master_time += seconds_since(start);
        // Tested before the bounds are read, so nothing is reported from a master that the timer
        // may have cut short.
        if (timer.needs_to_end())
            break;
        if (cuts_valid) {
            if (master_output.is_proven_infeasible)
                formatter.update_infeasible();
            else if (objective == Objective::Knapsack)
                formatter.update_knapsack_bound(master_output.knapsack_bound);
            else if (objective == Objective::BinPacking)
                formatter.update_bin_packing_bound(master_output.bin_packing_bound);
            else if (objective == Objective::VariableSizedBinPacking)
                formatter.update_variable_sized_bin_packing_bound(master_output.variable_sized_bin_packing_bound);
        }
        if (timer.needs_to_end())
            break;
        const onedimensional::Solution& master_solution = master_output.solution_pool.best();
        // Packing nothing is a legitimate Knapsack answer, so an empty master is an error only for
        // the other objectives, and only if there are items to place.
        if (master_solution.number_of_bins() == 0 && instance.number_of_items() > 0
            && objective != Objective::Knapsack)
            throw std::runtime_error(std::string(__PRETTY_FUNCTION__)
                                     + ": the master problem should not be infeasible.");
        const Solution& best = output.solution_pool.best();
        if (best.feasible()) {
            // The master offers nothing better than a solution already found, for example 3 bins
            // against a best of 3, so checking its bins could not help. Feasibility has no value
            // to compare and ends through the placement of the bins.
            if ((objective == Objective::Knapsack && best.profit() >= master_solution.profit())
                || (objective == Objective::BinPacking && master_solution.number_of_bins() >= best.number_of_bins())
                || (objective == Objective::VariableSizedBinPacking && master_solution.cost() >= best.cost()))
                break;
        }

        // Dual feasible functions.
        start = std::chrono::steady_clock::now();
        bool added = false;
        for (const onedimensional::SolutionBin& bin : master_solution.bins()) {
            const BinContent content = bin_item_counts(bin, number_of_item_types);
            const DualFeasibleFunctionCut found =
                find_most_violated_dual_feasible_function_cut(instance, bin.bin_type_id, content);
            if (!found.found)
                continue;
            ResourceCut cut;
            cut.capacity = found.capacity;
            // The coefficient vector may be shorter than the number of item types; a type beyond
            // its end counts as 0 and, like other zeros, is left out of the cut.
            for (ItemTypeId t = 0; t < number_of_item_types; ++t)
                if (at(t) < found.coefficients.size() && found.coefficients[at(t)] != 0)
                    cut.consumptions.push_back({t, {found.coefficients[at(t)]}});
            dual_feasible_function_cuts[at(bin.bin_type_id)].push_back(std::move(cut));
            added = true;
        }
        output.dual_feasible_functions_time += seconds_since(start);
        // The cuts already reject this master solution, so its remaining checks would be wasted.
        if (added) {
            ++output.number_of_dual_feasible_function_terminations;
            ++output.number_of_iterations;
            continue;
        }

        // Triplets.
        start = std::chrono::steady_clock::now();
        for (const onedimensional::SolutionBin& bin : master_solution.bins()) {
            const BinContent content = bin_item_counts(bin, number_of_item_types);
            for (const Triplet& triplet : find_incompatible_triplets(instance, bin.bin_type_id, content)) {
                ResourceCut cut;
                // Three items that cannot share a bin are forbidden by letting them consume 3
                // where only 2 is allowed, so two of them may still be together.
                cut.capacity = 2;
                for (std::size_t k = 0; k < 3; ++k) {
                    // Repeated types must be adjacent for this test to work. The triplet 4, 4, 7
                    // gives one entry for type 4 with multiplicity 2 and one for type 7 with
                    // multiplicity 1.
                    if (k > 0 && triplet[k] == triplet[k - 1])
                        continue;
                    const auto multiplicity = std::count(triplet.begin(), triplet.end(), triplet[k]);
                    cut.consumptions.push_back({triplet[k], threshold_schedule(multiplicity)});
                }
                triplet_cuts[at(bin.bin_type_id)].push_back(std::move(cut));
                added = true;
            }
        }
        output.triplets_time += seconds_since(start);
        if (added) {
            ++output.number_of_triplet_terminations;
            ++output.number_of_iterations;
            continue;
        }

        // Rectangle sub-problems.
        if (!anytime && parameters.maximum_number_of_subproblem_iterations >= 0
            && subproblem_iterations >= parameters.maximum_number_of_subproblem_iterations)
            break;
        // Counted apart from number_of_iterations, which also grows in passes that end at the
        // earlier stages.
        ++subproblem_iterations;
        Solution merged(instance);
        bool all_feasible = true;
        bool stopped = false;
        for (const onedimensional::SolutionBin& bin : master_solution.bins()) {
            const BinContent content = bin_item_counts(bin, number_of_item_types);
            // The copies of items in one bin, not the number of item types, so three equal items
            // also reach the triplet arrangement.
            ItemCount copies = 0;
            for (const auto& [item_type_id, count] : content)
                copies += count;
            if (copies == 3 && triplet_arrangement_decides(instance, bin.bin_type_id)) {
                const Solution placed = find_triplet_placement(instance, bin.bin_type_id, content);
                // An empty result is not taken as a proof of infeasibility; the bin goes on to the
                // full sub-problem.
                if (placed.number_of_different_bins() > 0) {
                    // The arrangement was made for the whole instance, so no id lists are given,
                    // unlike for the sub-problem solution below.
                    merged.append(placed, 0, bin.copies, {}, {});
                    continue;
                }
            }
            start = std::chrono::steady_clock::now();
            InstanceBuilder builder;
            builder.set_objective(Objective::Feasibility);
            builder.copy_settings(instance);
            const BinTypeId sub_bin = builder.add_bin_type(instance, bin.bin_type_id);
            builder.set_bin_type_copies(sub_bin, 1);
            // The bin type was copied from the instance, whose own minimum could exceed the single
            // copy allowed here.
            builder.set_bin_type_copies_min(sub_bin, 0);
            // Entry k is the instance's id of sub-problem item type k; it leads the solution back
            // to the original numbering when it is merged.
            std::vector<ItemTypeId> item_type_ids;
            for (const auto& [item_type_id, count] : content) {
                const ItemTypeId id = builder.add_item_type(instance, item_type_id);
                builder.set_item_type_copies(id, count);
                item_type_ids.push_back(item_type_id);
            }
            const Instance sub = builder.build();
            OptimizeParameters sub_parameters;
            sub_parameters.verbosity_level = 0;
            sub_parameters.timer = timer;
            // Sequential mode is kept; the others, Anytime included, become
            // NotAnytimeDeterministic, so a sub-problem is never run in Anytime mode.
            sub_parameters.optimization_mode = parameters.optimization_mode == OptimizationMode::NotAnytimeSequential
                                                   ? OptimizationMode::NotAnytimeSequential
                                                   : OptimizationMode::NotAnytimeDeterministic;
            sub_parameters.not_anytime_tree_search_queue_size = parameters.subproblem_queue_size;
            sub_parameters.linear_programming_solver_name = parameters.linear_programming_solver_name;
            const Output sub_output = optimize(sub, sub_parameters);
            output.subproblem_time += seconds_since(start);
            const Solution& sub_best = sub_output.solution_pool.best();
            // Appended before feasibility is tested, so `merged` can also take a packing that
            // leaves out some items.
            if (sub_best.number_of_different_bins() > 0)
                merged.append(sub_best, 0, bin.copies, {bin.bin_type_id}, item_type_ids);
            // A sub-problem stopped by the timer says nothing about infeasibility, so the loop is
            // left before a cut can be derived from it.
            if (timer.needs_to_end()) {
                stopped = true;
                break;
            }
            if (sub_best.feasible())
                continue;
            all_feasible = false;
            start = std::chrono::steady_clock::now();
            // Cutting off a small infeasible subset excludes each bin content that contains it,
            // not just the one proposed. The proof status of the sub-problem is passed along
            // because it bears on whether the subsets count as proven.
            const std::vector<InfeasibleSubset> subsets =
                find_minimal_infeasible_subsets(instance, bin.bin_type_id, content, sub_output.is_proven_infeasible,
                                                settings, parameters.maximum_number_of_infeasible_subsets);
            output.minimal_infeasible_subsets_time += seconds_since(start);
            for (const InfeasibleSubset& subset : subsets) {
                start = std::chrono::steady_clock::now();
                // Lifting strengthens the cut before it is stored for this bin type.
                ResourceCut lifted = lift_no_good_cut(no_good_cut(subset), instance, bin.bin_type_id, settings);
                output.lifting_time += seconds_since(start);
                no_good_cuts[at(bin.bin_type_id)].push_back(std::move(lifted));
                if (!subset.proven)
                    cuts_valid = false;
            }
        }
        // Offered even if some bins failed or the timer ended the pass, so the packings found so
        // far are not lost.
        if (merged.number_of_different_bins() > 0)
            formatter.update_solution(merged, "BD it " + std::to_string(output.number_of_iterations));
        if (cuts_valid)
            check_cuts_against_best_solution(instance, output.solution_pool.best(), dual_feasible_function_cuts,
                                             triplet_cuts, no_good_cuts);
        // If each bin was placed, the master solution has been realised with rectangles and there
        // is nothing left to cut.
        if (stopped || all_feasible)
            break;
        ++output.number_of_subproblem_terminations;
        ++output.number_of_iterations;
    }
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
