// Solves a one-dimensional instance with the assignment model on the mixed-integer solver.

#include "rectangle/onedimensional/milp_assignment.hpp"

#include "rectangle/lpmodel/solver.hpp"
#include "rectangle/onedimensional/algorithm_formatter.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace packing::onedimensional {
namespace {

// The solver reports a bound only once its search has one; before, it is a huge sentinel.
bool usable_bound(double bound) { return std::isfinite(bound) && std::fabs(bound) < 1e30; }

// Passes a solver bound on in the instance's own units. The knapsack objective is divided by
// profit_scale in the model, so it is multiplied back here. A bin count is rounded up after taking
// off the tolerance: with 0.001, 6.4 becomes 7, while 7.0000004 stays 7 instead of turning into a
// wrong 8. A feasibility instance has no bound to report and falls through to the default.
void report_bound(const Instance& instance, const MilpModel& milp, AlgorithmFormatter& formatter, double bound,
                  double bin_packing_tolerance)
{
    if (!usable_bound(bound))
        return;
    switch (instance.objective()) {
    case Objective::VariableSizedBinPacking:
        formatter.update_variable_sized_bin_packing_bound(bound);
        break;
    case Objective::Knapsack:
        formatter.update_knapsack_bound(milp.profit_scale * bound);
        break;
    case Objective::BinPacking:
        formatter.update_bin_packing_bound(static_cast<std::int64_t>(std::ceil(bound - bin_packing_tolerance)));
        break;
    default:
        break;
    }
}

// Settings shared by the optimiser runs that limit the bin copies. They stay silent, spend the
// caller's time budget and stop as soon as the formatter's end flag is raised. Every mode but
// NotAnytimeSequential, the default Anytime included, is mapped to NotAnytimeDeterministic.
OptimizeParameters bounding_parameters(const MilpAssignmentParameters& parameters, const AlgorithmFormatter& formatter)
{
    OptimizeParameters run;
    run.verbosity_level = 0;
    run.timer = parameters.timer;
    run.timer.add_end_boolean(formatter.end_flag());
    run.optimization_mode = parameters.optimization_mode == OptimizationMode::NotAnytimeSequential
                                ? OptimizationMode::NotAnytimeSequential
                                : OptimizationMode::NotAnytimeDeterministic;
    run.linear_programming_solver = parameters.linear_programming_solver;
    return run;
}

// The usable copies of each bin type.
std::vector<std::int64_t> bin_copies(const Instance& instance, const MilpAssignmentParameters& parameters,
                                     AlgorithmFormatter& formatter)
{
    const BinTypeId number_of_bin_types = instance.number_of_bin_types();
    std::vector<std::int64_t> copies(at(number_of_bin_types), 0);
    // The instance's own counts are the starting point; knapsack and feasibility instances keep
    // them, while the two bin-minimising objectives below try to lower them, as each copy costs a
    // bin variable and a set of slot variables.
    for (BinTypeId j = 0; j < number_of_bin_types; ++j)
        copies[at(j)] = instance.bin_type(j).copies;
    const Objective objective = instance.objective();
    if (objective == Objective::BinPacking) {
        OptimizeParameters run = bounding_parameters(parameters, formatter);
        if (number_of_bin_types == 1) {
            run.use_column_generation = true;
        } else {
            run.use_tree_search = true;
            run.not_anytime_tree_search_queue_size = parameters.not_anytime_queue_size;
        }
        const Output output = optimize(instance, run);
        // The packing goes into the output's pool, from which milp_assignment later takes the
        // start values of the model.
        formatter.update_solution(output.solution_pool.best(), "tree search");
        formatter.update_bounds(output);
        // The counts no longer matter here: the caller tests the formatter again and returns
        // before it builds a model.
        if (formatter.ended())
            return copies;
        const Solution& best = output.solution_pool.best();
        // Only a packing that holds every item shows that its bins are enough. If it uses 7 of 20
        // copies, the model gets 7 bins of that type; if it leaves items out, the instance's
        // counts stay.
        if (best.number_of_items() == instance.number_of_items())
            for (BinTypeId j = 0; j < number_of_bin_types; ++j)
                copies[at(j)] = best.bin_copies(j);
        return copies;
    }
    if (objective != Objective::VariableSizedBinPacking)
        return copies;
    // A bin type starts at 0 and keeps it when no item type fits, so the model gets no variables
    // for it. Types not reached because the formatter ended also stay at 0, but the caller then
    // returns without using them.
    std::fill(copies.begin(), copies.end(), 0);
    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        if (formatter.ended())
            break;
        const BinType& bin_type = instance.bin_type(j);
        InstanceBuilder builder;
        // Asks how many bins of type j alone would hold every item that fits it. The copy limit
        // and the minimum are lifted so that neither distorts the count, and the weight tolerance
        // is set explicitly because the builder would otherwise derive one from this bin type
        // alone.
        builder.set_objective(Objective::BinPacking);
        builder.set_weight_tolerance(instance.weight_tolerance());
        const BinTypeId alone = builder.add_bin_type(instance, j);
        builder.set_bin_type_copies(alone, -1);
        builder.set_bin_type_copies_min(alone, 0);
        std::int64_t eligible_copies = 0;
        bool all_eligible = true;
        for (ItemTypeId i = 0; i < instance.number_of_item_types(); ++i) {
            if (!instance.item_type_fits(i, j)) {
                all_eligible = false;
                continue;
            }
            builder.add_item_type(instance, i);
            eligible_copies += instance.item_type(i).copies;
        }
        if (eligible_copies == 0)
            continue;
        // The single bin type's item type ids back to the instance's.
        std::vector<ItemTypeId> source_ids;
        const std::vector<ItemTypeId>& map = builder.item_type_id_map();
        // Inverts the builder's map. With item types 0 and 2 of three copied, the map {0, -1, 1}
        // gives source_ids {0, 2}.
        for (ItemTypeId i = 0; i < static_cast<ItemTypeId>(map.size()); ++i)
            if (map[at(i)] >= 0) {
                if (source_ids.size() <= at(map[at(i)]))
                    source_ids.resize(at(map[at(i)]) + 1, -1);
                source_ids[at(map[at(i)])] = i;
            }
        const Instance single = builder.build();
        OptimizeParameters run = bounding_parameters(parameters, formatter);
        run.use_column_generation = true;
        const Output output = optimize(single, run);
        const Solution& best = output.solution_pool.best();
        // With a single bin type that takes every item type, the sub-instance differs only by its
        // lifted copy limits. Its packing can then be offered for the instance itself, and its bin
        // bound times the cost is a lower bound on the cost here: 4 bins at cost 2.5 give 10.
        if (number_of_bin_types == 1 && all_eligible) {
            Solution mapped(instance);
            mapped.append(best, {j}, source_ids);
            formatter.update_solution(mapped, "single bin type");
            formatter.update_variable_sized_bin_packing_bound(static_cast<double>(output.bin_packing_bound)
                                                              * bin_type.cost);
        }
        // The instance's count is the fallback when the run left items out. A complete packing in
        // 6 bins lowers a count of 10 to 6 and replaces an unlimited one by 6; an unlimited type
        // without a complete packing gets one bin per eligible item copy.
        copies[at(j)] = bin_type.copies;
        if (best.number_of_items() == single.number_of_items())
            copies[at(j)] = bin_type.copies < 0 ? best.number_of_bins() : std::min(bin_type.copies, best.number_of_bins());
        else if (bin_type.copies < 0)
            copies[at(j)] = eligible_copies;
    }
    return copies;
}

// Tries f bins, then f + 1 and so on, each time as a feasibility instance solved by
// milp_assignment. It starts at the larger of the two known lower bounds and stops at the first
// packing that holds all items, at the end of the time, or when f exceeds the bins the instance
// has.
void feasibility_iterations(const Instance& instance, const MilpAssignmentParameters& parameters,
                            AlgorithmFormatter& formatter, const Output& output, std::int64_t lower_bound)
{
    const std::int64_t first = std::max(output.bin_packing_bound, lower_bound);
    std::int64_t f = first;
    std::int64_t total = 0;
    for (const BinType& bin_type : instance.bin_types())
        total += bin_type.copies;
    if (total < f)
        return;
    while (!formatter.ended()) {
        if (parameters.timer.needs_to_end())
            return;
        InstanceBuilder builder;
        builder.set_objective(Objective::Feasibility);
        builder.set_weight_tolerance(instance.weight_tolerance());
        // Hands out exactly f bins, filling the bin types in id order: with 2 and 5 copies and f =
        // 4 the types get 2 and 2. Later types are not copied at all, and bin_type_ids records
        // which source type each copied one stands for.
        std::int64_t left = f;
        std::vector<BinTypeId> bin_type_ids;
        for (BinTypeId j = 0; j < instance.number_of_bin_types() && left > 0; ++j) {
            const BinTypeId copy = builder.add_bin_type(instance, j);
            const BinCount copies = instance.bin_type(j).copies;
            const BinCount given = copies < 0 ? left : std::min<BinCount>(copies, left);
            builder.set_bin_type_copies_min(copy, 0);
            builder.set_bin_type_copies(copy, given);
            bin_type_ids.push_back(j);
            left -= given;
        }
        for (ItemTypeId i = 0; i < instance.number_of_item_types(); ++i)
            builder.add_item_type(instance, i);
        const Instance feasibility = builder.build();

        MilpAssignmentParameters sub;
        sub.verbosity_level = 0;
        sub.milp_solver = parameters.milp_solver;
        sub.linear_programming_solver = parameters.linear_programming_solver;
        sub.timer = parameters.timer;
        sub.timer.add_end_boolean(formatter.end_flag());
        // The bin count in the name keeps each round from overwriting the model file of the round
        // before.
        if (!parameters.model_file_prefix.empty())
            sub.model_file_prefix = parameters.model_file_prefix + "_feasibility_" + std::to_string(f);
        // This call does not come back into the loop, because the objective is now Feasibility;
        // the lower bound of 0 is not used on that path.
        const MilpAssignmentOutput sub_output = milp_assignment(feasibility, sub, 0);
        const Solution& best = sub_output.solution_pool.best();
        if (best.feasible() && best.number_of_items() == feasibility.number_of_items()) {
            Solution solution(instance);
            // Bin type ids are translated back through bin_type_ids; item types were all copied in
            // order and need no map.
            solution.append(best, bin_type_ids, {});
            formatter.update_solution(solution, "MILP-A SF " + std::to_string(f - first) + " "
                                                    + sub_output.solution_pool.best_comment());
            return;
        }
        ++f;
        // f has already been raised: once 5 bins are proven too few, the bound becomes 6. A round
        // that ended without a proof also moves on to the next f, but leaves the bound alone.
        if (sub_output.is_proven_infeasible)
            formatter.update_bin_packing_bound(f);
        if (total < f)
            return;
    }
}

}  // namespace

// Runs in stages: the bin copies are limited, hopeless instances are turned away, the model is
// built and solved, and the solver's results reach the output through the formatter. Every return
// after start() is preceded by formatter.end(), which a new early exit must keep.
MilpAssignmentOutput milp_assignment(const Instance& instance, const MilpAssignmentParameters& parameters,
                                     std::int64_t bin_packing_lower_bound)
{
    MilpAssignmentOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();
    const Objective objective = instance.objective();
    if (objective != Objective::BinPacking && objective != Objective::VariableSizedBinPacking
        && objective != Objective::Knapsack && objective != Objective::Feasibility)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__)
                                    + ": only the 'VariableSizedBinPacking', 'Knapsack', 'Feasibility' and "
                                      "'BinPacking' objectives are currently supported.");
    if (objective == Objective::BinPacking && parameters.feasibility_iterations) {
        feasibility_iterations(instance, parameters, formatter, output, bin_packing_lower_bound);
        formatter.end();
        return output;
    }

    const std::vector<std::int64_t> copies = bin_copies(instance, parameters, formatter);
    if (formatter.ended()) {
        formatter.end();
        return output;
    }
    // An item type with mandatory copies needs at least one bin type that has usable copies and
    // accepts it. Otherwise its copy-count row would demand a positive sum over no variables, so
    // infeasibility is reported without building a model.
    for (ItemTypeId i = 0; i < instance.number_of_item_types(); ++i) {
        if (instance.item_type(i).copies_min == 0)
            continue;
        bool usable = false;
        for (BinTypeId j = 0; j < instance.number_of_bin_types() && !usable; ++j)
            usable = copies[at(j)] > 0 && instance.item_type_fits(i, j);
        if (!usable) {
            formatter.update_infeasible();
            formatter.end();
            return output;
        }
    }

    const MilpModel milp = build_milp_model(instance, copies, output.solution_pool.best());
    if (!parameters.model_file_prefix.empty())
        lpmodel::write_mps(milp.model, parameters.model_file_prefix + ".mps");
    if (parameters.milp_solver != 1)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__));

    // These outlive the block below, so that the results can be read after the solver has been
    // destroyed.
    std::vector<double> values;
    double dual_bound = 0;
    std::int64_t node_count = 0;
    int status = lpmodel::kModelStatusNotSet;
    {
        lpmodel::Solver solver;
        lpmodel::set_log_to_console_false(solver);
        // The bounding runs may have used up the whole budget; the lower limit of 0 keeps a
        // negative time from reaching the solver.
        lpmodel::set_time_limit(solver,
                                std::max(0.0, parameters.timer.time_limit - parameters.timer.elapsed_time()));
        lpmodel::load(solver, milp.model);
        // The callbacks capture by reference and are called during run(), while the model and the
        // formatter are alive. Each improving packing is rebuilt and checked by retrieve_solution
        // before it is stored.
        solver.set_improving_solution_callback([&](const lpmodel::CallbackData& data) {
            if (!data.mip_solution.empty())
                formatter.update_solution(retrieve_solution(instance, milp, data.mip_solution),
                                          "MILP-A n " + std::to_string(data.mip_node_count));
            report_bound(instance, milp, formatter, data.mip_dual_bound, 0.001);
        });
        // Also reports the bound, so that it advances between improving solutions; returning true
        // stops the search.
        solver.set_interrupt_callback([&](const lpmodel::CallbackData& data) {
            report_bound(instance, milp, formatter, data.mip_dual_bound, 0.001);
            return formatter.ended() || parameters.timer.needs_to_end();
        });
        status = lpmodel::run(solver);
        values = lpmodel::column_values(solver);
        dual_bound = solver.mip_dual_bound();
        node_count = solver.mip_node_count();
    }
    // When the time is up, the packings and bounds passed on by the callbacks are what the output
    // keeps; the final values and status are not looked at.
    if (parameters.timer.needs_to_end()) {
        formatter.end();
        return output;
    }
    // Values only when the solver holds a solution; a proven infeasible model has none. The
    // final dual bound counts only from a search that ended optimal: one that stopped early
    // reported its proven bounds through the callbacks already.
    if (!values.empty()) {
        if (status == lpmodel::kModelStatusOptimal)
            report_bound(instance, milp, formatter, dual_bound, 0.000001);
        formatter.update_solution(retrieve_solution(instance, milp, values), "MILP-A n " + std::to_string(node_count));
    } else if (status == lpmodel::kModelStatusInfeasible || status == lpmodel::kModelStatusUnboundedOrInfeasible) {
        // The combined status can be read as infeasible because every variable of the model lies
        // between 0 and 1, which rules out an unbounded objective.
        formatter.update_infeasible();
    }
    formatter.end();
    return output;
}

}  // namespace packing::onedimensional
