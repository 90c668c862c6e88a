#pragma once

// The column-generation heuristic of a packing problem, written once over the problem's
// instance, builder, solution, formatter and output types. The instance becomes a master
// problem whose columns are single bins (a bin type with the items of one copy), priced by
// `ColumnGenerationPricingSolver` through a callback that solves single-bin knapsacks with
// the problem's own optimiser, and searched for integer solutions by limited discrepancy
// search over column generation. Every integer solution of the search becomes a solution of
// the instance, every bound of the search a bound of the objective.
//
// Bin packing with several bin types (or when the parameters ask for it) instead looks for the
// smallest number k of bins, counting up from a lower bound, for which the feasibility problem
// of the instance's first k bins gets a packing, handing the columns and cuts of one k to the
// next.

#include "rectangle/algorithms/column_generation_parameters.hpp"
#include "rectangle/algorithms/column_generation_pricing.hpp"
#include "rectangle/columngeneration/limited_discrepancy_search.hpp"
#include "rectangle/columngeneration/model.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/powers_of_two.hpp"
#include "rectangle/packing/quantities.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace packing {

// Columns and cuts that one run hands to the next, so that it starts from what was found.
struct ColumnGenerationLists {
    std::vector<columngeneration::ColumnPtr> column_pool;
    std::vector<columngeneration::ColumnPtr> initial_columns;
    std::vector<columngeneration::CutPtr> initial_cuts;
};

// The master problem of an instance: one row per bin type (its copies; each column takes 0 or
// 1), then, for the objectives that must account for every item, one per item type (its
// copies); minimised, or maximised under Knapsack; priced by the packing pricing solver over
// `output` (its best solution bounds the bins a column can be worth).
template <typename Instance, typename InstanceBuilder, typename Solution, typename Output>
columngeneration::Model column_generation_master_model(
    const Instance& instance, const Output& output,
    const typename ColumnGenerationPricingSolver<Instance, InstanceBuilder, Solution, Output>::PricingCallback&
        pricing_callback,
    bool has_cuts)
{
    const Objective objective = instance.objective();
    columngeneration::Model model;
    model.objective_sense = objective == Objective::Knapsack ? columngeneration::ObjectiveSense::Maximize
                                                             : columngeneration::ObjectiveSense::Minimize;
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id) {
        const auto& bin_type = instance.bin_type(bin_type_id);
        model.rows.push_back({"", static_cast<double>(bin_type.copies_min), static_cast<double>(bin_type.copies), 0, 1, 0});
    }
    if (objective == Objective::BinPacking || objective == Objective::VariableSizedBinPacking
        || objective == Objective::Knapsack || objective == Objective::Feasibility) {
        for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
            const auto& item_type = instance.item_type(item_type_id);
            model.rows.push_back({"", static_cast<double>(item_type.copies_min), static_cast<double>(item_type.copies),
                                  0, static_cast<double>(item_type.copies), 0});
        }
    }
    model.pricing_solver = std::make_unique<ColumnGenerationPricingSolver<Instance, InstanceBuilder, Solution, Output>>(
        instance, output, pricing_callback, has_cuts);
    return model;
}

// Turns a bound of the master problem into a bound of the objective: columns cost bin costs
// (or profits under Knapsack) over powers of two, so the bound is scaled back, and a bin count
// that is an integer up to rounding is not raised by one. An infinite bound (minus infinity
// under Knapsack) proves infeasibility.
template <typename Instance, typename AlgorithmFormatter>
void report_column_generation_bound(const Instance& instance, AlgorithmFormatter& formatter, double bound)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const Objective objective = instance.objective();
    if (objective == Objective::Knapsack) {
        if (bound == -kInfinity)
            formatter.update_infeasible();
        else
            formatter.update_knapsack_bound(bound * largest_power_of_two_not_above(instance.largest_item_profit()));
        return;
    }
    if (bound == kInfinity) {
        formatter.update_infeasible();
        return;
    }
    const double cost_scale = largest_power_of_two_not_above(instance.largest_bin_cost());
    if (objective == Objective::VariableSizedBinPacking)
        formatter.update_variable_sized_bin_packing_bound(bound * cost_scale);
    else if (objective == Objective::BinPacking)
        formatter.update_bin_packing_bound(
            static_cast<std::int64_t>(std::ceil(bound * cost_scale / instance.bin_type(0).cost - 0.001)));
}

namespace detail {

template <typename Instance, typename InstanceBuilder, typename Solution, typename AlgorithmFormatter,
          typename Output>
class ColumnGenerationHeuristicRun {
public:
    using Pricing = ColumnGenerationPricingSolver<Instance, InstanceBuilder, Solution, Output>;
    using PricingCallback = typename Pricing::PricingCallback;
    using Parameters = ColumnGenerationParameters<Instance, Solution, Output>;

    static Output run(const Instance& instance, const PricingCallback& pricing_callback, const Parameters& parameters,
                      std::int64_t bound, ColumnGenerationLists* lists)
    {
        Output output(instance);
        AlgorithmFormatter formatter(instance, parameters, output);
        formatter.start();
        formatter.print_header();
        const bool search_bins = instance.objective() == Objective::BinPacking
                                 && (instance.number_of_bin_types() > 1 || parameters.solve_bin_packing_as_feasibility);
        if (search_bins)
            search_number_of_bins(instance, pricing_callback, parameters, bound, output, formatter);
        else
            master_problem_search(instance, pricing_callback, parameters, lists, output, formatter);
        formatter.end();
        return output;
    }

private:

    // The solution of the instance that a search solution stands for: each column's bin, as
    // many times as its value rounds to.
    static Solution instance_solution(const Instance& instance, const columngeneration::Solution& search_solution)
    {
        Solution solution(instance);
        for (const auto& [column, value] : search_solution.columns()) {
            const auto copies = static_cast<BinCount>(std::round(value));
            if (copies <= 0)
                continue;
            solution.append(*static_cast<const Solution*>(column->extra.get()), 0, copies, {}, {});
        }
        return solution;
    }

    static void master_problem_search(const Instance& instance, const PricingCallback& pricing_callback,
                                      const Parameters& parameters, ColumnGenerationLists* lists, Output& output,
                                      AlgorithmFormatter& formatter)
    {
        const columngeneration::Model model = column_generation_master_model<Instance, InstanceBuilder, Solution, Output>(
            instance, output, pricing_callback, parameters.separate_subset_row_cuts);

        columngeneration::LimitedDiscrepancySearchParameters search;
        search.verbosity_level = 0;
        search.timer = parameters.timer;
        search.timer.add_end_boolean(formatter.end_flag());
        search.internal_diving = parameters.internal_diving;
        search.rounding_heuristic = parameters.rounding_heuristic;
        search.cutting_planes = parameters.cutting_planes;
        search.automatic_stop = parameters.optimization_mode != OptimizationMode::Anytime;
        search.new_solution_callback = [&instance, &formatter](const columngeneration::Output& search_output) {
            if (!search_output.solution.feasible())
                return;
            const auto* tree = dynamic_cast<const columngeneration::LimitedDiscrepancySearchOutput*>(&search_output);
            formatter.update_solution(instance_solution(instance, search_output.solution),
                                      "n " + std::to_string(tree != nullptr ? tree->number_of_nodes : 0));
        };
        search.new_bound_callback = [&instance, &formatter](const columngeneration::Output& search_output) {
            report_column_generation_bound(instance, formatter, search_output.bound);
        };
        search.column_generation_parameters.linear_programming_solver = parameters.linear_programming_solver_name;
        if (lists != nullptr) {
            search.column_pool = lists->column_pool;
            search.initial_columns = lists->initial_columns;
            search.initial_cuts = lists->initial_cuts;
        }

        const columngeneration::LimitedDiscrepancySearchOutput result =
            columngeneration::limited_discrepancy_search(model, search);
        if (lists != nullptr) {
            lists->column_pool = search.column_pool;
            lists->column_pool.insert(lists->column_pool.end(), result.columns.begin(), result.columns.end());
            lists->initial_columns.clear();
            for (const auto& [column, value] : result.root_relaxation_solution.columns())
                lists->initial_columns.push_back(column);
            lists->initial_cuts = result.root_cuts;
        }
    }

    // The first n bins of the instance (bin types in id order), all optional, with every item.
    static Instance first_bins_feasibility_instance(const Instance& instance, BinPos number_of_bins)
    {
        InstanceBuilder builder;
        builder.set_objective(Objective::Feasibility);
        builder.copy_settings(instance);
        BinPos remaining = number_of_bins;
        for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types() && remaining > 0; ++bin_type_id) {
            const BinTypeId copy = builder.add_bin_type(instance, bin_type_id);
            const BinCount copies = std::min<BinCount>(instance.bin_type(bin_type_id).copies, remaining);
            builder.set_bin_type_copies_min(copy, 0);
            builder.set_bin_type_copies(copy, copies);
            remaining -= copies;
        }
        for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
            builder.add_item_type(instance, item_type_id);
        return builder.build();
    }

    // The bins of a feasibility solution ordered by bin type, every bin type before the last
    // one used completed with empty bins up to its copies, so that the solution uses the first
    // bins of the instance.
    static Solution in_bin_type_order(const Solution& solution)
    {
        const Instance& instance = solution.instance();
        BinTypeId last_used = -1;
        for (const auto& bin : solution.bins())
            last_used = std::max(last_used, bin.bin_type_id);
        if (last_used == -1)
            return solution;
        std::vector<std::vector<BinPos>> bins_by_type(at(last_used + 1));
        for (BinPos bin_pos = 0; bin_pos < solution.number_of_different_bins(); ++bin_pos)
            for (BinCount copy = 0; copy < solution.bin(bin_pos).copies; ++copy)
                bins_by_type[at(solution.bin(bin_pos).bin_type_id)].push_back(bin_pos);

        Solution result(instance);
        for (BinTypeId bin_type_id = 0; bin_type_id <= last_used; ++bin_type_id) {
            const std::vector<BinPos>& listed = bins_by_type[at(bin_type_id)];
            const auto target = bin_type_id < last_used ? instance.bin_type(bin_type_id).copies
                                                        : static_cast<BinCount>(listed.size());
            BinCount count = 0;
            for (const BinPos bin_pos : listed) {
                if (count == target)
                    break;
                result.append(solution, bin_pos, 1, {}, {});
                ++count;
            }
            if (count < target)
                result.add_bin(bin_type_id, target - count);
        }
        return result;
    }

    static void search_number_of_bins(const Instance& instance, const PricingCallback& pricing_callback,
                                      const Parameters& parameters, std::int64_t bound, Output& output,
                                      AlgorithmFormatter& formatter)
    {
        const std::int64_t start = std::max(output.bin_packing_bound, bound);
        ColumnGenerationLists lists;
        for (std::int64_t number_of_bins = start; number_of_bins <= instance.number_of_bins();) {
            if (formatter.ended() || parameters.timer.needs_to_end())
                return;
            const Instance feasibility = first_bins_feasibility_instance(instance, number_of_bins);
            Parameters step;
            step.verbosity_level = 0;
            step.timer = parameters.timer;
            step.timer.add_end_boolean(formatter.end_flag());
            step.optimization_mode = parameters.optimization_mode;
            step.internal_diving = parameters.internal_diving;
            step.rounding_heuristic = parameters.rounding_heuristic;
            step.linear_programming_solver_name = parameters.linear_programming_solver_name;
            step.cutting_planes = parameters.cutting_planes;
            step.separate_subset_row_cuts = parameters.separate_subset_row_cuts;
            const Output step_output = run(feasibility, pricing_callback, step, 0, &lists);

            if (step_output.solution_pool.best().feasible()) {
                Solution solution(instance);
                solution.append(in_bin_type_order(step_output.solution_pool.best()), {}, {});
                formatter.update_solution(solution, "SF " + std::to_string(number_of_bins - start));
                return;
            }
            ++number_of_bins;
            if (step_output.is_proven_infeasible)
                formatter.update_bin_packing_bound(number_of_bins);
        }
    }
};

}  // namespace detail

// Runs the heuristic: the master problem's search, or under bin packing the search over the
// number of bins from `bound` (or the bound already known) up. `lists`, when given, seed the
// master problem's search and receive what it found. The model's, the pricing's and the
// search's errors propagate; a linear-programming solver this build lacks is one of them.
template <typename Instance, typename InstanceBuilder, typename Solution, typename AlgorithmFormatter,
          typename Output>
Output column_generation_heuristic(
    const Instance& instance,
    const typename ColumnGenerationPricingSolver<Instance, InstanceBuilder, Solution, Output>::PricingCallback&
        pricing_callback,
    const ColumnGenerationParameters<Instance, Solution, Output>& parameters, std::int64_t bound,
    ColumnGenerationLists* lists = nullptr)
{
    return detail::ColumnGenerationHeuristicRun<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>::run(
        instance, pricing_callback, parameters, bound, lists);
}

}  // namespace packing
