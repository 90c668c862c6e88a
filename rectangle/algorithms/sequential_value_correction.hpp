#pragma once

// Sequential value correction: a constructive meta-heuristic for packing problems with many
// copies per item type, written once over the problem's instance, builder, solution,
// formatter and output types.
//
// One iteration builds a complete solution bin after bin: each bin is filled by a knapsack
// sub-problem (one bin, the remaining items, each item type weighted by its current value),
// the filled bin is repeated as often as the remaining copies allow, and the next bin follows.
// After the iteration every item type's value moves towards the bin space its copies really
// consumed (their own size, their share of the waste of their bins, and a heavy charge for
// copies left out), so that item types that are hard to place weigh more next time.
//
// The problem types provide, besides their records: `packing_size(item_type)` and
// `packing_size(bin_type)` found by argument-dependent lookup (the area of a rectangle, the
// length of a one-dimensional item), the builder's copies of another instance's bin and item
// types, and `InstanceBuilder::copy_settings` for the instance-wide settings.

#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/packing/solution_pool.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace packing {

template <typename Instance, typename Solution, typename Output>
class SequentialValueCorrectionParameters : public Parameters<Instance, Solution, Output> {
public:
    // Iteration k is not started when k equals this; -1: no limit.
    std::int64_t maximum_number_of_iterations = -1;
    // Initial value of an item type: its size to this power (its profit under Knapsack).
    double initial_value_exponent = 1.1;
    // BinPacking only: stop once the best solution packs every item in at most
    // max(this, 2) bins.
    std::int64_t stop_number_of_bins = 2;
};

template <typename Instance, typename Solution, typename Output>
class SequentialValueCorrectionOutput : public Output {
public:
    explicit SequentialValueCorrectionOutput(const Instance& instance) : Output(instance) {}

    // Completed iterations.
    std::int64_t number_of_iterations = 0;
    // Every one-bin pattern built during the run, chosen or not, in the order built.
    std::vector<Solution> patterns;
};

// Solves the one-bin sub-problem of a bin step and answers its pool of solutions.
template <typename Instance, typename Solution>
using OneBinSubproblemSolve = std::function<SolutionPool<Instance, Solution>(const Instance&)>;

namespace detail {

// The state of one run; `run` does the whole algorithm.
template <typename Instance, typename InstanceBuilder, typename Solution, typename AlgorithmFormatter,
          typename Output>
class SequentialValueCorrectionRun {
public:
    using Parameters = SequentialValueCorrectionParameters<Instance, Solution, Output>;
    using Result = SequentialValueCorrectionOutput<Instance, Solution, Output>;

    SequentialValueCorrectionRun(const Instance& instance, const OneBinSubproblemSolve<Instance, Solution>& kp_solve,
                                 const Parameters& parameters, std::string_view signature)
        : instance_(instance), kp_solve_(kp_solve), parameters_(parameters), signature_(signature)
    {
    }

    Result run()
    {
        Result output(instance_);
        AlgorithmFormatter formatter(instance_, parameters_, output);
        formatter.start();
        formatter.print_header();
        if (instance_.number_of_item_types() == 0)
            return output;

        const Objective objective = instance_.objective();
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const auto& item_type = instance_.item_type(item_type_id);
            values_.push_back(objective == Objective::Knapsack
                                  ? item_type.profit
                                  : std::pow(static_cast<double>(packing_size(item_type)),
                                             parameters_.initial_value_exponent));
        }
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id)
            largest_bin_size_ =
                std::max(largest_bin_size_, static_cast<double>(packing_size(instance_.bin_type(bin_type_id))));
        build_bin_sequence();

        for (;;) {
            const std::int64_t iteration = output.number_of_iterations;
            if (parameters_.maximum_number_of_iterations != -1 && iteration == parameters_.maximum_number_of_iterations)
                return output;
            Solution solution(instance_);
            if (!fill_bins(solution, output, formatter, iteration))
                return output;
            formatter.update_solution(solution, iteration_comment(iteration));
            if (stops_after_report(output.solution_pool.best()))
                return output;
            correct_values(solution);
            ++output.number_of_iterations;
        }
    }

private:
    // The latest knapsack pattern of a bin type: one bin of the instance, and its value.
    struct Pattern {
        Solution solution;
        double value = 0;
    };

    static std::string iteration_comment(std::int64_t iteration) { return "iteration " + std::to_string(iteration); }

    bool variable_sized() const { return instance_.objective() == Objective::VariableSizedBinPacking; }

    // Bin types in the order the bins are filled, each repeated as often as it has copies;
    // a knapsack fills its smallest bins first.
    void build_bin_sequence()
    {
        std::vector<BinTypeId> order(at(instance_.number_of_bin_types()));
        std::iota(order.begin(), order.end(), 0);
        if (instance_.objective() == Objective::Knapsack)
            std::stable_sort(order.begin(), order.end(), [this](BinTypeId a, BinTypeId b) {
                return packing_size(instance_.bin_type(a)) < packing_size(instance_.bin_type(b));
            });
        for (const BinTypeId bin_type_id : order)
            bin_sequence_.insert(bin_sequence_.end(), at(instance_.bin_type(bin_type_id).copies), bin_type_id);
    }

    // Copies still to pack, not counting those that bins carry as fixed items.
    ItemCount remaining(ItemTypeId item_type_id, const Solution& solution) const
    {
        const auto& item_type = instance_.item_type(item_type_id);
        return item_type.copies - item_type.number_of_fixed_copies - solution.item_copies(item_type_id)
               + fixed_placed_[at(item_type_id)];
    }

    // Fixed-item entries of the bin type, per item type.
    std::vector<ItemCount> fixed_entries(BinTypeId bin_type_id) const
    {
        std::vector<ItemCount> entries(at(instance_.number_of_item_types()), 0);
        for (const auto& fixed_item : instance_.bin_type(bin_type_id).fixed_items)
            ++entries[at(fixed_item.item_type_id)];
        return entries;
    }

    // How many times a pattern (copies per item type of the instance) fits into the bins and
    // remaining copies left. Below 1 the bookkeeping is broken.
    BinCount number_of_copies(BinTypeId bin_type_id, const std::vector<ItemCount>& pattern_copies,
                              const std::vector<ItemCount>& fixed, const Solution& solution) const
    {
        BinCount copies = instance_.bin_type(bin_type_id).copies - solution.bin_copies(bin_type_id);
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const ItemCount in_pattern = pattern_copies[at(item_type_id)] - fixed[at(item_type_id)];
            if (in_pattern > 0)
                copies = std::min<BinCount>(copies, remaining(item_type_id, solution) / in_pattern);
        }
        if (copies < 1)
            throw std::logic_error(std::string(signature_) + "; number_of_copies: " + std::to_string(copies) + ".");
        return copies;
    }

    // A one-bin sub-instance of bin type b with the given item types and copies.
    struct SubInstance {
        Instance instance;
        std::vector<ItemTypeId> item_type_ids;  // sub id -> id in the instance
    };

    SubInstance build_sub_instance(Objective objective, BinTypeId bin_type_id,
                                   const std::vector<ItemTypeId>& item_type_ids,
                                   const std::vector<ItemCount>& copies) const
    {
        InstanceBuilder builder;
        builder.set_objective(objective);
        builder.copy_settings(instance_);
        const BinTypeId sub_bin_type_id = builder.add_bin_type(instance_, bin_type_id);
        builder.set_bin_type_copies_min(sub_bin_type_id, 0);
        builder.set_bin_type_copies(sub_bin_type_id, 1);
        for (std::size_t position = 0; position < item_type_ids.size(); ++position) {
            const ItemTypeId item_type_id = item_type_ids[position];
            const ItemTypeId sub_item_type_id = builder.add_item_type(instance_, item_type_id);
            builder.set_item_type_profit(sub_item_type_id, values_[at(item_type_id)]);
            builder.set_item_type_copies(sub_item_type_id, copies[position]);
        }
        return {builder.build(), item_type_ids};
    }

    // Copies per item type of the instance in bin 0 of a sub-instance's solution.
    std::vector<ItemCount> pattern_copies(const Solution& sub_solution, const std::vector<ItemTypeId>& item_type_ids) const
    {
        std::vector<ItemCount> copies(at(instance_.number_of_item_types()), 0);
        for (std::size_t sub_id = 0; sub_id < item_type_ids.size(); ++sub_id)
            copies[at(item_type_ids[sub_id])] = sub_solution.item_copies(static_cast<ItemTypeId>(sub_id));
        return copies;
    }

    // Solves the knapsack of one candidate bin type and stores its pattern. False when the
    // end condition holds after a sub-solve.
    bool solve_candidate(BinTypeId bin_type_id, const Solution& solution, Result& output,
                         AlgorithmFormatter& formatter, std::int64_t iteration)
    {
        Pattern& pattern = patterns_[at(bin_type_id)];
        const std::vector<ItemCount> fixed = fixed_entries(bin_type_id);

        // Under VariableSizedBinPacking a stored pattern is reused while the copies allow it.
        if (variable_sized() && pattern.solution.number_of_items() > 0) {
            bool still_fits = true;
            for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id)
                if (remaining(item_type_id, solution) + fixed[at(item_type_id)]
                    < pattern.solution.item_copies(item_type_id))
                    still_fits = false;
            if (still_fits)
                return true;
        }

        std::vector<ItemTypeId> item_type_ids;
        std::vector<ItemCount> copies;
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const ItemCount available = remaining(item_type_id, solution) + fixed[at(item_type_id)];
            if (available > 0) {
                item_type_ids.push_back(item_type_id);
                copies.push_back(available);
            }
        }
        const SubInstance knapsack = build_sub_instance(Objective::Knapsack, bin_type_id, item_type_ids, copies);
        const SolutionPool<Instance, Solution> knapsack_pool = kp_solve_(knapsack.instance);
        if (parameters_.timer.needs_to_end())
            return false;
        const Solution* best = &knapsack_pool.best();
        if (best->number_of_different_bins() == 0) {
            pattern = Pattern{Solution(instance_), 0};
            return true;
        }
        const BinCount repeats =
            number_of_copies(bin_type_id, pattern_copies(*best, item_type_ids), fixed, solution);

        // When the pattern, repeated, finishes the solution, the last bins favour leftover
        // space over the knapsack value.
        std::optional<SubInstance> leftovers;
        std::optional<SolutionPool<Instance, Solution>> leftovers_pool;
        if (instance_.objective() == Objective::BinPackingWithLeftovers
            && best->number_of_items() * repeats + solution.number_of_items() == instance_.number_of_items()) {
            std::vector<ItemCount> leftover_copies;
            for (const ItemTypeId item_type_id : item_type_ids)
                leftover_copies.push_back(
                    fixed[at(item_type_id)]
                    + static_cast<ItemCount>(remaining(item_type_id, solution) / repeats));
            leftovers.emplace(build_sub_instance(Objective::BinPackingWithLeftovers, bin_type_id, item_type_ids,
                                                 leftover_copies));
            leftovers_pool.emplace(kp_solve_(leftovers->instance));
            if (parameters_.timer.needs_to_end())
                return false;
            Solution knapsack_bin(leftovers->instance);
            knapsack_bin.append(*best, 0, 1, {}, {});
            const Solution& repacked = leftovers_pool->best();
            if (repacked.number_of_different_bins() > 0 && !(repacked < knapsack_bin))
                best = &repacked;
        }

        Solution single(instance_);
        single.append(*best, 0, 1, {bin_type_id}, item_type_ids);
        pattern = Pattern{single, best->profit()};
        output.patterns.push_back(single);

        if (variable_sized()
            && best->number_of_items() * repeats + solution.number_of_items() == instance_.number_of_items()) {
            Solution finished = solution;
            finished.append(single, 0, repeats, {}, {});
            formatter.update_solution(finished, iteration_comment(iteration));
        }
        return true;
    }

    // Bin types that may take the next bin.
    std::vector<BinTypeId> candidates(const Solution& solution) const
    {
        if (!variable_sized())
            return {bin_sequence_[at(solution.number_of_bins())]};
        // Mandatory bins first, smallest first.
        BinTypeId mandatory = -1;
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
            const auto& bin_type = instance_.bin_type(bin_type_id);
            if (solution.bin_copies(bin_type_id) >= bin_type.copies_min)
                continue;
            if (mandatory == -1 || packing_size(bin_type) < packing_size(instance_.bin_type(mandatory)))
                mandatory = bin_type_id;
        }
        if (mandatory != -1)
            return {mandatory};
        std::vector<BinTypeId> open;
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id)
            if (solution.bin_copies(bin_type_id) != instance_.bin_type(bin_type_id).copies)
                open.push_back(bin_type_id);
        return open;
    }

    // Builds one solution bin after bin. False when the end condition holds.
    bool fill_bins(Solution& solution, Result& output, AlgorithmFormatter& formatter, std::int64_t iteration)
    {
        charged_.assign(at(instance_.number_of_item_types()), 0.0);
        fixed_placed_.assign(at(instance_.number_of_item_types()), 0);
        patterns_.assign(at(instance_.number_of_bin_types()), Pattern{Solution(instance_), 0});

        for (;;) {
            if (parameters_.timer.needs_to_end())
                return false;
            if (solution.number_of_items() == instance_.number_of_items()
                || solution.number_of_bins() >= instance_.number_of_bins())
                return true;

            const std::vector<BinTypeId> bin_type_ids = candidates(solution);
            for (const BinTypeId bin_type_id : bin_type_ids)
                if (!solve_candidate(bin_type_id, solution, output, formatter, iteration))
                    return false;

            // The best value per cost; ties go to the earlier candidate and 0 never wins.
            BinTypeId chosen = -1;
            double best_ratio = 0;
            for (const BinTypeId bin_type_id : bin_type_ids) {
                const double ratio = patterns_[at(bin_type_id)].value / instance_.bin_type(bin_type_id).cost;
                if (ratio > best_ratio) {
                    best_ratio = ratio;
                    chosen = bin_type_id;
                }
            }
            if (chosen == -1) {
                if (variable_sized() || bin_type_ids.empty())
                    return true;
                solution.add_bin(bin_type_ids.front(), 1);
                continue;
            }
            place_pattern(chosen, solution);
        }
    }

    // Appends the chosen pattern as often as it fits and charges its items the bin space
    // they take: their own size plus their share of the bin's waste, in proportion to size.
    void place_pattern(BinTypeId bin_type_id, Solution& solution)
    {
        const Solution& pattern = patterns_[at(bin_type_id)].solution;
        const std::vector<ItemCount> fixed = fixed_entries(bin_type_id);
        const BinCount repeats = number_of_copies(bin_type_id, pattern.item_copies(), fixed, solution);

        std::vector<double> item_space(at(instance_.number_of_item_types()), 0.0);
        double total_space = 0;
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            item_space[at(item_type_id)] = static_cast<double>(packing_size(instance_.item_type(item_type_id)))
                                           * static_cast<double>(pattern.item_copies(item_type_id));
            total_space += item_space[at(item_type_id)];
        }
        const double waste =
            std::trunc(static_cast<double>(packing_size(instance_.bin_type(bin_type_id))) - total_space);
        for (std::size_t position = 0; position < item_space.size(); ++position)
            charged_[position] += (item_space[position] / total_space * waste + item_space[position])
                                  * static_cast<double>(repeats);
        for (const auto& fixed_item : instance_.bin_type(bin_type_id).fixed_items)
            fixed_placed_[at(fixed_item.item_type_id)] += static_cast<ItemCount>(repeats);
        solution.append(pattern, 0, repeats, {}, {});
    }

    bool stops_after_report(const Solution& best) const
    {
        const bool packs_all = best.number_of_items() == instance_.number_of_items();
        switch (instance_.objective()) {
        case Objective::BinPacking:
            return packs_all && best.number_of_bins() <= std::max<std::int64_t>(parameters_.stop_number_of_bins, 2);
        case Objective::Knapsack:
            return packs_all;
        default:
            return false;
        }
    }

    // Each new value is the plain average of the old one and the space the copies consumed.
    void correct_values(const Solution& solution)
    {
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const auto& item_type = instance_.item_type(item_type_id);
            double& value = values_[at(item_type_id)];
            double& charged = charged_[at(item_type_id)];
            if (instance_.objective() == Objective::Knapsack) {
                const ItemCount packed = solution.item_copies(item_type_id);
                if (packed > 0)
                    value = 0.5 * value
                            + 0.5 * (item_type.profit / static_cast<double>(packing_size(item_type))) * charged
                                  / static_cast<double>(packed);
                continue;
            }
            // Copies left out are charged as if each filled a hundred of the largest bins.
            charged += 100.0 * largest_bin_size_ * static_cast<double>(remaining(item_type_id, solution));
            value = 0.5 * value + 0.5 * charged / static_cast<double>(item_type.copies);
        }
    }

    const Instance& instance_;
    const OneBinSubproblemSolve<Instance, Solution>& kp_solve_;
    const Parameters& parameters_;
    std::string_view signature_;

    std::vector<double> values_;
    double largest_bin_size_ = 0;
    std::vector<BinTypeId> bin_sequence_;
    // Per iteration.
    std::vector<double> charged_;
    std::vector<ItemCount> fixed_placed_;
    std::vector<Pattern> patterns_;
};

}  // namespace detail

// Runs the sequential value correction on `instance`, solving every one-bin knapsack with
// `kp_solve` (only the best solution of its pool is used). Reports every iteration's
// solution through its own formatter, whose `end` it does not call. Raises a logic error when
// a pattern fits fewer than once; builder and `kp_solve` errors propagate.
template <typename Instance, typename InstanceBuilder, typename Solution, typename AlgorithmFormatter,
          typename Output>
SequentialValueCorrectionOutput<Instance, Solution, Output> sequential_value_correction(
    const Instance& instance, const OneBinSubproblemSolve<Instance, Solution>& kp_solve,
    const SequentialValueCorrectionParameters<Instance, Solution, Output>& parameters)
{
    detail::SequentialValueCorrectionRun<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output> run(
        instance, kp_solve, parameters, __PRETTY_FUNCTION__);
    return run.run();
}

}  // namespace packing
