#pragma once

// Dichotomic search for variable-sized bin packing (pack every item, pay for the bins used),
// written once over the problem's instance, builder, solution, formatter and output types.
//
// A bisection on an allowed waste percentage w: for one w, a 0-1 knapsack over the optional
// bins drops the costliest bins it can while the bins kept still hold (1 + w) times the total
// item size; a bin-packing sub-solver then tells whether every item fits into the kept bins. A
// feasible probe lowers the upper bound on w, an infeasible one raises the lower bound, until
// they meet. Verdicts are kept per set of kept bins, so a probe that keeps the same bins as an
// earlier one skips the bin packing, the costly step.
//
// The problem types provide, besides their records: `packing_size(item_type)` and
// `packing_size(bin_type)` found by argument-dependent lookup (the area of a rectangle, the
// length of a one-dimensional item), the builder's copies of another instance's bin and item
// types, and `InstanceBuilder::copy_settings` for the instance-wide settings.

#include "rectangle/knapsack/dynamic_programming_primal_dual.hpp"
#include "rectangle/knapsack/instance.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/packing/solution_pool.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace packing {

// The search ends once the bounds on the waste percentage are this close.
constexpr double kWastePercentageGap = 1e-5;

template <typename Instance, typename Solution, typename Output>
class DichotomicSearchParameters : public Parameters<Instance, Solution, Output> {
public:
    // The first probe while no bound on the waste percentage is known.
    double initial_waste_percentage = 0.1;
    // The upper bound the search starts from.
    double maximum_waste_percentage = std::numeric_limits<double>::infinity();
};

template <typename Instance, typename Solution, typename Output>
class DichotomicSearchOutput : public Output {
public:
    explicit DichotomicSearchOutput(const Instance& instance) : Output(instance) {}

    // The largest probe found infeasible.
    double waste_percentage_lower_bound = 0;
    // The probe in progress.
    double waste_percentage = 0;
    // The smallest probe found feasible.
    double waste_percentage_upper_bound = std::numeric_limits<double>::infinity();
};

// Packs every item of a bin-packing sub-instance; only the best solution of the pool is used.
template <typename Instance, typename Solution>
using BinPackingSubproblemSolve = std::function<SolutionPool<Instance, Solution>(const Instance&)>;

namespace detail {

// The state of one run; `run` does the whole search.
template <typename Instance, typename InstanceBuilder, typename Solution, typename AlgorithmFormatter,
          typename Output>
class DichotomicSearchRun {
public:
    using Parameters = DichotomicSearchParameters<Instance, Solution, Output>;
    using Result = DichotomicSearchOutput<Instance, Solution, Output>;

    DichotomicSearchRun(const Instance& instance, const BinPackingSubproblemSolve<Instance, Solution>& bpp_solve,
                        const Parameters& parameters)
        : instance_(instance), bpp_solve_(bpp_solve), parameters_(parameters)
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

        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id) {
            const auto& item_type = instance_.item_type(item_type_id);
            item_size_ += static_cast<Area>(item_type.copies) * packing_size(item_type);
        }
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
            const auto& bin_type = instance_.bin_type(bin_type_id);
            mandatory_bin_size_ += bin_type.copies_min * packing_size(bin_type);
            total_bin_size_ += bin_type.copies * packing_size(bin_type);
        }
        bins_by_size_.resize(at(instance_.number_of_bin_types()));
        std::iota(bins_by_size_.begin(), bins_by_size_.end(), BinTypeId{0});
        std::sort(bins_by_size_.begin(), bins_by_size_.end(), [this](BinTypeId a, BinTypeId b) {
            return packing_size(instance_.bin_type(a)) < packing_size(instance_.bin_type(b));
        });
        output.waste_percentage_upper_bound = parameters_.maximum_waste_percentage;

        // The difference of two infinities is not above the gap: an infinite lower bound ends it.
        while (output.waste_percentage_upper_bound - output.waste_percentage_lower_bound > kWastePercentageGap) {
            const double waste_percentage = next_probe(output);
            output.waste_percentage = waste_percentage;
            if (parameters_.timer.needs_to_end())
                break;

            const Dropped dropped = drop_bins(waste_percentage);
            auto verdict = verdicts_.find(dropped.kept);
            if (verdict == verdicts_.end())
                verdict = verdicts_.emplace(dropped.kept, packs_into(dropped.kept, waste_percentage, formatter)).first;
            if (verdict->second) {
                output.waste_percentage_upper_bound = waste_percentage;
            } else {
                output.waste_percentage_lower_bound = waste_percentage;
                if (dropped.number_of_bins == instance_.number_of_bins())
                    break;
            }
        }
        formatter.end();
        return output;
    }

private:
    // The bins a probe keeps, per bin type, and how many it dropped in all.
    struct Dropped {
        std::vector<BinCount> kept;
        BinCount number_of_bins = 0;
    };

    // The midpoint of the bounds; while no probe was feasible, twice the last infeasible one.
    double next_probe(const Result& output) const
    {
        if (output.waste_percentage_upper_bound != std::numeric_limits<double>::infinity())
            return (output.waste_percentage_lower_bound + output.waste_percentage_upper_bound) * 0.5;
        if (output.waste_percentage_lower_bound != 0)
            return 2 * output.waste_percentage_lower_bound;
        return parameters_.initial_waste_percentage;
    }

    // The knapsack over the optional bins: drop the costliest set whose size the bins kept can
    // spare, keeping (1 + w) times the item size and the mandatory bins.
    Dropped drop_bins(double waste_percentage) const
    {
        const double target = (waste_percentage + 1) * static_cast<double>(item_size_);
        Area capacity = 0;
        // A target beyond 64 bits is larger than every total: nothing can be dropped.
        if (target < static_cast<double>(std::numeric_limits<Area>::max()))
            capacity = std::max<Area>(0, total_bin_size_ - std::max(mandatory_bin_size_, static_cast<Area>(target)));

        knapsack::InstanceBuilder builder;
        builder.set_capacity(capacity);
        std::vector<BinTypeId> item_bin_types;
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id) {
            const auto& bin_type = instance_.bin_type(bin_type_id);
            if (packing_size(bin_type) > capacity)
                continue;
            for (BinCount copy = bin_type.copies_min; copy < bin_type.copies; ++copy) {
                builder.add_item(bin_type.cost, packing_size(bin_type));
                item_bin_types.push_back(bin_type_id);
            }
        }
        const knapsack::Instance knapsack = builder.build();
        knapsack::DynamicProgrammingPrimalDualParameters knapsack_parameters;
        knapsack_parameters.verbosity_level = 0;
        const knapsack::DynamicProgrammingPrimalDualOutput knapsack_output =
            knapsack::dynamic_programming_primal_dual(knapsack, knapsack_parameters);

        Dropped dropped;
        for (BinTypeId bin_type_id = 0; bin_type_id < instance_.number_of_bin_types(); ++bin_type_id)
            dropped.kept.push_back(instance_.bin_type(bin_type_id).copies);
        for (knapsack::ItemId item_id = 0; item_id < knapsack.number_of_items(); ++item_id)
            if (knapsack_output.solution.contains(item_id))
                --dropped.kept[at(item_bin_types[at(item_id)])];
        dropped.number_of_bins = knapsack_output.solution.number_of_items();
        return dropped;
    }

    // Whether every item fits into the kept bins. The sub-instance lists the kept bins first,
    // smallest first, then the others, so a packing into at most as many bins as were kept uses
    // kept bins only. Its solution is reported, whatever the verdict.
    bool packs_into(const std::vector<BinCount>& kept, double waste_percentage, AlgorithmFormatter& formatter) const
    {
        InstanceBuilder builder;
        builder.set_objective(Objective::BinPacking);
        builder.copy_settings(instance_);
        for (ItemTypeId item_type_id = 0; item_type_id < instance_.number_of_item_types(); ++item_type_id)
            builder.add_item_type(instance_, item_type_id);
        std::vector<BinTypeId> bin_type_ids;  // sub-instance id -> instance id
        BinCount number_of_kept_bins = 0;
        const auto add_bins = [&](BinTypeId bin_type_id, BinCount copies) {
            const BinTypeId sub_id = builder.add_bin_type(instance_, bin_type_id);
            builder.set_bin_type_copies_min(sub_id, 0);
            builder.set_bin_type_copies(sub_id, copies);
            bin_type_ids.push_back(bin_type_id);
        };
        for (const BinTypeId bin_type_id : bins_by_size_) {
            if (kept[at(bin_type_id)] > 0) {
                add_bins(bin_type_id, kept[at(bin_type_id)]);
                number_of_kept_bins += kept[at(bin_type_id)];
            }
        }
        for (const BinTypeId bin_type_id : bins_by_size_) {
            const BinCount others = instance_.bin_type(bin_type_id).copies - kept[at(bin_type_id)];
            if (others > 0)
                add_bins(bin_type_id, others);
        }
        const Instance sub_instance = builder.build();

        const SolutionPool<Instance, Solution> pool = bpp_solve_(sub_instance);
        const Solution& packing = pool.best();
        Solution solution(instance_);
        solution.append(packing, bin_type_ids, {});
        std::ostringstream comment;
        comment << "waste percentage " << waste_percentage;
        formatter.update_solution(solution, comment.str());
        return packing.number_of_items() == instance_.number_of_items()
               && packing.number_of_bins() <= number_of_kept_bins;
    }

    const Instance& instance_;
    const BinPackingSubproblemSolve<Instance, Solution>& bpp_solve_;
    const Parameters& parameters_;

    Area item_size_ = 0;
    Area mandatory_bin_size_ = 0;
    Area total_bin_size_ = 0;
    std::vector<BinTypeId> bins_by_size_;
    std::map<std::vector<BinCount>, bool> verdicts_;
};

}  // namespace detail

// Runs the dichotomic search on a variable-sized bin-packing instance, solving every bin-packing
// sub-problem with `bpp_solve`. Reports each sub-problem's packing through its own formatter.
// The knapsack's and the sub-solver's errors propagate.
template <typename Instance, typename InstanceBuilder, typename Solution, typename AlgorithmFormatter,
          typename Output>
DichotomicSearchOutput<Instance, Solution, Output> dichotomic_search(
    const Instance& instance, const BinPackingSubproblemSolve<Instance, Solution>& bpp_solve,
    const DichotomicSearchParameters<Instance, Solution, Output>& parameters)
{
    detail::DichotomicSearchRun<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output> run(
        instance, bpp_solve, parameters);
    return run.run();
}

}  // namespace packing
