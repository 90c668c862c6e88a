#pragma once

// The pricing solver of a packing master problem whose columns are bins. Asked for improving
// columns under the current duals, it builds for every bin type still available a knapsack
// instance of the same problem (one optional copy of that bin type; the items weighted by
// their duals), solves it with the problem's own optimiser through a callback, and turns
// every bin that comes back into a column. The duals of subset-row cuts enter the knapsack as
// penalised resources and the tabu columns as hard resources that their full content would
// exceed. It also returns the bound term (overcost) from which column generation derives a
// bound on the master problem.
//
// Master rows, as the model builders lay them out: row i < B is bin type i (copies_min to
// copies); row B + j is item type j (copies_min to copies). The master minimises bin costs
// scaled by the cost scale, or maximises profits scaled by the profit scale under Knapsack.
//
// Written once over the problem's instance, builder, solution and output types; the problem
// types provide the services the rectangle types have (copies of another instance's bin and
// item types, resources, `copy_settings`, `Solution::append` with id maps).

#include "rectangle/algorithms/subset_row_cuts.hpp"
#include "rectangle/columngeneration/pricing_solver.hpp"
#include "rectangle/columngeneration/solution.hpp"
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
#include <utility>
#include <vector>

namespace packing {

template <typename Instance, typename InstanceBuilder, typename Solution, typename Output>
class ColumnGenerationPricingSolver : public columngeneration::PricingSolver {
public:
    // Solves a single-bin knapsack instance; its pool holds the bins found and its knapsack
    // bound bounds the profit of one bin.
    using PricingCallback = std::function<Output(const Instance&, PricingType)>;

    ColumnGenerationPricingSolver(const Instance& instance, const Output& output, PricingCallback pricing_callback,
                                  bool has_cuts)
        : instance_(instance), output_(output), pricing_callback_(std::move(pricing_callback)), has_cuts_(has_cuts)
    {
    }

    PricingOutput solve_pricing(bool objective_ignored, const columngeneration::ColumnValues& fixed_columns,
                                const columngeneration::BranchingDecisions&, const columngeneration::ColumnIdentitySet& tabu,
                                const std::vector<double>& duals, const columngeneration::CutDuals& cut_duals,
                                PricingType pricing_type) override
    {
        cost_scale_ = largest_power_of_two_not_above(instance_.largest_bin_cost());
        profit_scale_ = largest_power_of_two_not_above(instance_.largest_item_profit());
        const FixedTally fixed = tally_fixed_columns(fixed_columns);

        PricingOutput result;
        double reduced_cost_bound = 0;
        std::vector<ItemCount> forced(at(instance_.number_of_item_types()), 0);
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
            const auto& bin_type = instance_.bin_type(bin_type_id);
            if (fixed.used_bins[at(bin_type_id)] == bin_type.copies)
                continue;
            for (const auto& fixed_item : bin_type.fixed_items)
                ++forced[at(fixed_item.item_type_id)];

            std::vector<ItemTypeId> kept;
            const Instance knapsack = knapsack_instance(bin_type_id, objective_ignored, fixed, forced, tabu, duals,
                                                        cut_duals, kept);
            const Output knapsack_output = pricing_callback_(knapsack, pricing_type);
            update_reduced_cost_bound(reduced_cost_bound, bin_type_id, objective_ignored, duals,
                                      knapsack_output.knapsack_bound);
            for (const auto& [solution, comment] : knapsack_output.solution_pool.solutions())
                if (solution.number_of_bins() > 0)
                    result.columns.push_back(column(solution, bin_type_id, kept));

            for (const auto& fixed_item : bin_type.fixed_items)
                --forced[at(fixed_item.item_type_id)];
        }
        result.overcost = static_cast<double>(maximum_number_of_bins()) * reduced_cost_bound;
        return result;
    }

    bool has_cuts() override { return has_cuts_; }

    std::vector<columngeneration::CutPtr> separate_cuts(const columngeneration::Solution& solution) override
    {
        std::vector<bool> single_copy;
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id)
            single_copy.push_back(instance_.item_type(item_type_id).copies == 1);
        return separate_subset_row_cuts(solution, instance_.number_of_bin_types(), single_copy);
    }

    double coefficient(const columngeneration::CutPtr& cut, const columngeneration::ColumnPtr& column) override
    {
        const auto& bin = *static_cast<const Solution*>(column->extra.get());
        return subset_row_coefficient(*static_cast<const SubsetRowCutExtra*>(cut->extra.get()), bin.item_copies());
    }

private:
    // What the fixed columns (value 0.5 or more) take: bins per bin type, copies per item type,
    // and the copies of fixed items that those bins bring.
    struct FixedTally {
        std::vector<BinPos> used_bins;
        std::vector<double> covered_copies;
        std::vector<double> fixed_item_copies;
    };

    FixedTally tally_fixed_columns(const columngeneration::ColumnValues& fixed_columns) const
    {
        const BinTypeId number_of_bin_types = instance_.number_of_bin_types();
        FixedTally tally{std::vector<BinPos>(at(number_of_bin_types), 0),
                         std::vector<double>(at(instance_.number_of_item_types()), 0),
                         std::vector<double>(at(instance_.number_of_item_types()), 0)};
        for (const auto& [column, value] : fixed_columns) {
            if (value < 0.5)
                continue;
            for (const auto& [row, coefficient] : column->elements) {
                if (row < number_of_bin_types) {
                    BinPos& used = tally.used_bins[at(row)];
                    used = static_cast<BinPos>(static_cast<double>(used) + value);
                    for (const auto& fixed_item : instance_.bin_type(static_cast<BinTypeId>(row)).fixed_items)
                        tally.fixed_item_copies[at(fixed_item.item_type_id)] += value;
                } else {
                    tally.covered_copies[at(row - number_of_bin_types)] += value * coefficient;
                }
            }
        }
        return tally;
    }

    // The profit of one copy of an item type in the knapsack of a pricing.
    double knapsack_profit(ItemTypeId item_type_id, bool objective_ignored, const std::vector<double>& duals) const
    {
        const double dual = duals[at(instance_.number_of_bin_types() + item_type_id)];
        switch (instance_.objective()) {
        case Objective::BinPacking:
        case Objective::VariableSizedBinPacking:
        case Objective::Feasibility:
            return dual;
        case Objective::Knapsack:
            return (objective_ignored ? 0.0 : instance_.item_type(item_type_id).profit) - profit_scale_ * dual;
        default:
            return 0;
        }
    }

    // One optional bin of the priced type; every item type worth something with the copies
    // still uncovered, plus the copies that fixed items of that bin type force into it.
    Instance knapsack_instance(BinTypeId bin_type_id, bool objective_ignored, const FixedTally& fixed,
                               const std::vector<ItemCount>& forced, const columngeneration::ColumnIdentitySet& tabu,
                               const std::vector<double>& duals, const columngeneration::CutDuals& cut_duals,
                               std::vector<ItemTypeId>& kept) const
    {
        InstanceBuilder builder;
        builder.set_objective(Objective::Knapsack);
        builder.copy_settings(instance_);
        const BinTypeId bin = builder.add_bin_type(instance_, bin_type_id);
        builder.set_bin_type_copies_min(bin, 0);
        builder.set_bin_type_copies(bin, 1);

        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const auto& item_type = instance_.item_type(item_type_id);
            const double profit = knapsack_profit(item_type_id, objective_ignored, duals);
            const ItemCount copies =
                profit > 0 ? static_cast<ItemCount>(
                                 static_cast<double>(item_type.copies - item_type.number_of_fixed_copies)
                                 - (fixed.covered_copies[at(item_type_id)] - fixed.fixed_item_copies[at(item_type_id)])
                                 + static_cast<double>(forced[at(item_type_id)]))
                           : forced[at(item_type_id)];
            if (copies <= 0)
                continue;
            const ItemTypeId kept_id = builder.add_item_type(instance_, item_type_id);
            builder.set_item_type_profit(kept_id, profit);
            builder.set_item_type_copies(kept_id, copies);
            kept.push_back(item_type_id);
        }

        if (!cut_duals.empty() || !tabu.empty()) {
            std::vector<ItemTypeId> knapsack_ids(at(instance_.number_of_item_types()), -1);
            for (std::size_t kept_id = 0; kept_id < kept.size(); ++kept_id)
                knapsack_ids[at(kept[kept_id])] = static_cast<ItemTypeId>(kept_id);
            add_subset_row_penalties(builder, bin, cut_duals, knapsack_ids);
            add_tabu_exclusions(builder, bin, bin_type_id, tabu, knapsack_ids);
        }
        return builder.build();
    }

    // A bin holding q item types of a cut's set pays floor(q / 2) times the cut's dual: one
    // penalised resource per odd capacity 1, 3, 5, ... below the set's size.
    void add_subset_row_penalties(InstanceBuilder& builder, BinTypeId bin, const columngeneration::CutDuals& cut_duals,
                                  const std::vector<ItemTypeId>& knapsack_ids) const
    {
        for (const auto& [cut, dual] : cut_duals) {
            if (cut->name != kSubsetRowCutName)
                continue;
            std::vector<ItemTypeId> members;
            for (const ItemTypeId item_type_id : static_cast<const SubsetRowCutExtra*>(cut->extra.get())->item_type_ids)
                if (item_type_id >= 0 && item_type_id < instance_.number_of_item_types()
                    && knapsack_ids[at(item_type_id)] != -1)
                    members.push_back(knapsack_ids[at(item_type_id)]);
            if (members.size() < 2)
                continue;
            const double penalty = instance_.objective() == Objective::Knapsack ? dual * profit_scale_ : -dual;
            for (std::size_t r = 0; r < members.size() / 2; ++r) {
                const auto resource = builder.add_bin_type_resource(bin, static_cast<double>(2 * r + 1), true, penalty);
                for (const ItemTypeId member : members)
                    builder.add_resource_consumption(bin, resource, member, {1.0, 0.0});
            }
        }
    }

    // A tabu bin of this bin type must not come back: a hard resource whose capacity is its
    // item count less one, consumed once per copy up to the copies it holds.
    void add_tabu_exclusions(InstanceBuilder& builder, BinTypeId bin, BinTypeId bin_type_id,
                             const columngeneration::ColumnIdentitySet& tabu,
                             const std::vector<ItemTypeId>& knapsack_ids) const
    {
        const BinTypeId number_of_bin_types = instance_.number_of_bin_types();
        for (const columngeneration::ColumnPtr& column : tabu) {
            BinTypeId column_bin_type_id = -1;
            for (const auto& [row, coefficient] : column->elements) {
                if (row < number_of_bin_types) {
                    column_bin_type_id = static_cast<BinTypeId>(row);
                    break;
                }
            }
            if (column_bin_type_id != bin_type_id)
                continue;
            double total = -1;
            std::vector<std::pair<ItemTypeId, std::int32_t>> held;
            for (const auto& [row, coefficient] : column->elements) {
                if (row < number_of_bin_types)
                    continue;
                const auto copies = static_cast<std::int32_t>(std::round(coefficient));
                if (copies <= 0)
                    continue;
                total += copies;
                const ItemTypeId knapsack_id = knapsack_ids[at(row - number_of_bin_types)];
                if (knapsack_id != -1)
                    held.emplace_back(knapsack_id, copies);
            }
            if (held.empty())
                continue;
            const auto resource = builder.add_bin_type_resource(bin, total, false, 0);
            for (const auto& [knapsack_id, copies] : held) {
                std::vector<double> schedule(at(copies), 1.0);
                schedule.push_back(0.0);
                builder.add_resource_consumption(bin, resource, knapsack_id, schedule);
            }
        }
    }

    // The best reduced cost of a column of this bin type is bounded by its cost less the
    // bin's dual less the knapsack bound (the knapsack bound over the profit scale less the
    // dual under Knapsack). std::min and std::max keep the first argument unless the second is
    // strictly better, so a bound that is not a number changes nothing.
    void update_reduced_cost_bound(double& bound, BinTypeId bin_type_id, bool objective_ignored,
                                   const std::vector<double>& duals, double knapsack_bound) const
    {
        const double dual = duals[at(bin_type_id)];
        switch (instance_.objective()) {
        case Objective::BinPacking:
        case Objective::VariableSizedBinPacking: {
            const double cost = objective_ignored ? 0.0 : instance_.bin_type(bin_type_id).cost / cost_scale_;
            bound = std::min(bound, cost - dual - knapsack_bound);
            break;
        }
        case Objective::Feasibility:
            bound = std::min(bound, (objective_ignored ? 0.0 : 1.0) - dual - knapsack_bound);
            break;
        case Objective::Knapsack:
            bound = std::max(bound, knapsack_bound / profit_scale_ - dual);
            break;
        default:
            break;
        }
    }

    // The column of one bin found by a knapsack: its bin type's row, then its item types' rows
    // with their copies; the bin itself, as a solution of the master instance, is its payload.
    columngeneration::ColumnPtr column(const Solution& knapsack_solution, BinTypeId bin_type_id,
                                       const std::vector<ItemTypeId>& kept) const
    {
        auto bin = std::make_shared<Solution>(instance_);
        bin->append(knapsack_solution, 0, 1, {bin_type_id}, kept);

        auto column = std::make_shared<columngeneration::Column>();
        column->type = columngeneration::VariableType::Integer;
        column->lower_bound = 0;
        column->upper_bound = std::numeric_limits<double>::infinity();
        switch (instance_.objective()) {
        case Objective::BinPacking:
        case Objective::VariableSizedBinPacking:
            column->objective_coefficient = bin->cost() / cost_scale_;
            break;
        case Objective::Knapsack:
            column->objective_coefficient = bin->profit() / profit_scale_;
            break;
        case Objective::Feasibility:
            column->objective_coefficient = 1;
            break;
        default:
            column->objective_coefficient = 0;
            break;
        }
        column->elements.emplace_back(bin_type_id, 1.0);
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const ItemCount copies = bin->item_copies(item_type_id);
            if (copies > 0)
                column->elements.emplace_back(instance_.number_of_bin_types() + item_type_id,
                                              static_cast<double>(copies));
        }
        column->extra = std::move(bin);
        return column;
    }

    // The most bins a solution worth having can use: the bins of the best solution under
    // BinPacking, else no more bins than there are bins and items (under
    // VariableSizedBinPacking no more than the best solution's cost can buy).
    std::int64_t maximum_number_of_bins()
    {
        std::int64_t bins = std::min<std::int64_t>(instance_.number_of_bins(), instance_.number_of_items());
        const Solution& best = output_.solution_pool.best();
        if (instance_.objective() == Objective::BinPacking && best.feasible())
            bins = best.number_of_bins();
        if (instance_.objective() == Objective::VariableSizedBinPacking && best.feasible())
            bins = std::min(bins, bin_count_bound(best.cost()));
        return bins;
    }

    // How many bins a cost of `best_cost` can pay for: the mandatory copies, then the cheapest
    // spare copies while the budget lasts (free bin types give all theirs).
    std::int64_t bin_count_bound(double best_cost)
    {
        if (bin_count_cache_valid_ && bin_count_cache_cost_ == best_cost)
            return bin_count_cache_count_;
        double budget = best_cost;
        std::int64_t count = 0;
        std::vector<std::pair<double, std::int64_t>> spare;
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
            const auto& bin_type = instance_.bin_type(bin_type_id);
            budget -= static_cast<double>(bin_type.copies_min) * bin_type.cost;
            count += bin_type.copies_min;
            if (bin_type.copies > bin_type.copies_min)
                spare.emplace_back(bin_type.cost, bin_type.copies - bin_type.copies_min);
        }
        std::sort(spare.begin(), spare.end());
        double remaining = std::max(0.0, budget);
        for (const auto& [cost, copies] : spare) {
            std::int64_t taken = copies;
            if (cost > 0) {
                taken = std::min(static_cast<std::int64_t>(remaining / cost), copies);
                remaining -= static_cast<double>(taken) * cost;
            }
            count += taken;
        }
        const std::int64_t result = std::min<std::int64_t>(instance_.number_of_items(), count);
        bin_count_cache_valid_ = true;
        bin_count_cache_cost_ = best_cost;
        bin_count_cache_count_ = result;
        return result;
    }

    const Instance& instance_;
    const Output& output_;
    PricingCallback pricing_callback_;
    bool has_cuts_;
    double cost_scale_ = 1;
    double profit_scale_ = 1;
    bool bin_count_cache_valid_ = false;
    double bin_count_cache_cost_ = -1.0;
    std::int64_t bin_count_cache_count_ = -1;
};

}  // namespace packing
