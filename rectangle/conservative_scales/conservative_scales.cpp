/*
 * Computes bounds on the number of bins for packing rectangles of fixed orientation, by changing
 * the item sizes and comparing areas. A scale is conservative when items that fit together along
 * one side by their real sizes still fit by their scaled ones, so the scaled area can replace the
 * real one in the area bound. conservative_scales alternates between the two sides, weighting each
 * new scale by the other side's previous one, and reports the bound of each pair of scales.
 * conservative_scale finds one such scale with a linear program whose constraints come from
 * knapsack solutions.
 */
#include "rectangle/conservative_scales/conservative_scales.hpp"

#include "rectangle/lpmodel/solver.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace packing::rectangle {
namespace {

// If the solves run out, conservative_scale falls back to the real sizes.
constexpr int kMaximumNumberOfCuttingPlaneSolves = 10000;

}  // namespace

// Rounds the scaled area up to whole bins. The small subtraction stops rounding noise from adding
// a bin: a ratio of 3.0000000001 gives 3, not 4. Both vectors must be equally long and the bin
// area positive; no items gives 0.
std::int64_t scaled_area_bound(const std::vector<double>& widths, const std::vector<double>& heights, double bin_area)
{
    double area = 0;
    for (std::size_t k = 0; k < widths.size(); ++k)
        area += widths[k] * heights[k];
    return static_cast<std::int64_t>(std::ceil(area / bin_area - 0.000001));
}

// Maximises the weighted sum of scaled sizes, each between 0 and the capacity, adding constraints
// only as they turn out to be broken. Take three items of size 6, capacity 10 and weights of 10:
// the first program gives 10 for each, only one item fits at a time, and 10 is within the
// capacity, so this scale is accepted. In a 10 by 10 bin the bound rises from 2 (180 / 100) to 3
// (300 / 100).
std::vector<double> conservative_scale(const std::vector<Length>& sizes, Length capacity,
                                       const std::vector<double>& weights,
                                       columngeneration::SolverName linear_programming_solver_name,
                                       OptimizationMode optimization_mode, const opttools::Timer& timer)
{
    // Items larger than the capacity keep the scale 0, in the optimised result and in the fallback
    // alike.
    std::vector<double> result(sizes.size(), 0.0);
    std::vector<std::size_t> usable;
    for (std::size_t k = 0; k < sizes.size(); ++k)
        if (sizes[k] <= capacity)
            usable.push_back(k);
    if (usable.empty())
        return result;

    const auto capacity_value = static_cast<double>(capacity);
    lpmodel::MathOptModel model;
    model.objective_direction = lpmodel::ObjectiveDirection::Maximize;
    // Variables are numbered by position in "usable", not in "sizes". The constraints and the copy
    // into the result rely on this order.
    for (const std::size_t k : usable)
        model.add_variable(0, capacity_value, lpmodel::Continuous, weights[k]);

    for (int solve = 0; solve < kMaximumNumberOfCuttingPlaneSolves; ++solve) {
        // The loop polls the timer too: once it must end, the sizes themselves are a scale.
        if (timer.needs_to_end())
            break;
        lpmodel::Solver solver;
        lpmodel::solve_quietly(solver, model, timer.time_limit - timer.elapsed_time());
        // The program is always feasible and bounded: anything but an optimum is the time limit,
        // and then the sizes themselves are the scale.
        const int status = lpmodel::model_status(solver);
        if (status != lpmodel::kModelStatusOptimal) {
            if (timer.needs_to_end() || status == lpmodel::kModelStatusTimeLimit)
                break;
            throw_runtime_error(__PRETTY_FUNCTION__,
                                "the linear program ended with status " + std::to_string(status) + ", not optimal.");
        }
        const std::vector<double> x = lpmodel::column_values(solver);
        if (x.size() != usable.size())
            break;

        // The knapsack looks for the set of items that fits by real size and has the largest
        // scaled sum, as the scaled sizes serve as profits.
        onedimensional::InstanceBuilder builder;
        builder.set_objective(Objective::Knapsack);
        builder.add_bin_type(capacity);
        std::vector<std::int64_t> item_type_of(usable.size(), -1);
        std::int64_t item_types = 0;
        for (std::size_t pos = 0; pos < usable.size(); ++pos) {
            // Values of zero or below cannot raise the sum, and written this way the test also
            // skips NaN.
            if (!(x[pos] > 0))
                continue;
            const ItemTypeId id = builder.add_item_type(sizes[usable[pos]]);
            builder.set_item_type_profit(id, x[pos]);
            builder.set_item_type_copies(id, 1);
            item_type_of[pos] = id;
            ++item_types;
        }
        std::vector<ItemCount> packed(usable.size(), 0);
        if (item_types > 0) {
            const onedimensional::Instance knapsack = builder.build();
            onedimensional::OptimizeParameters parameters;
            parameters.verbosity_level = 0;
            parameters.optimization_mode = optimization_mode;
            parameters.linear_programming_solver = linear_programming_solver_name;
            // Sharing the start, limit and end flags keeps the knapsack within the caller's time
            // budget.
            parameters.timer.start = timer.start;
            parameters.timer.time_limit = timer.time_limit;
            parameters.timer.end_booleans = timer.end_booleans;
            const onedimensional::Output output = onedimensional::optimize(knapsack, parameters);
            // An interrupted knapsack may miss the worst set, and accepting the scale on its word
            // could give a bound that is too high.
            if (timer.needs_to_end())
                break;
            const onedimensional::Solution& best = output.solution_pool.best();
            for (std::size_t pos = 0; pos < usable.size(); ++pos)
                if (item_type_of[pos] >= 0)
                    packed[pos] = best.item_copies(static_cast<ItemTypeId>(item_type_of[pos]));
        }
        double sum = 0;
        for (std::size_t pos = 0; pos < usable.size(); ++pos)
            sum += static_cast<double>(packed[pos]) * x[pos];
        // If even the largest scaled sum stays within the capacity, every set that fits does, and
        // the scale is conservative.
        if (capacity_value + 0.000001 >= sum) {
            for (std::size_t pos = 0; pos < usable.size(); ++pos)
                result[usable[pos]] = x[pos];
            return result;
        }
        // Forbids the set just found. With sizes 5 and 5 and capacity 10, a first scale of 10 and
        // 10 packs both for a sum of 20, so x0 + x1 <= 10 is added and the next solve must move.
        std::vector<std::int32_t> variables;
        std::vector<double> coefficients;
        for (std::size_t pos = 0; pos < usable.size(); ++pos)
            if (packed[pos] != 0) {
                variables.push_back(static_cast<std::int32_t>(pos));
                coefficients.push_back(static_cast<double>(packed[pos]));
            }
        model.add_constraint(variables, coefficients, -lpmodel::MathOptModel::kInfinity, capacity_value);
    }
    // The last x is not used here, as it may still break the capacity for some set of items.
    for (const std::size_t k : usable)
        result[k] = static_cast<double>(sizes[k]);
    return result;
}

ConservativeScalesOutput conservative_scales(const Instance& instance, const ConservativeScalesParameters& parameters)
{
    const Objective objective = instance.objective();
    // The method needs a single capacity per side and fixed sides for each item, so several bin
    // types or items that may rotate are refused.
    if ((objective != Objective::BinPacking && objective != Objective::Feasibility)
        || instance.number_of_bin_types() != 1 || !instance.all_item_types_oriented())
        throw std::invalid_argument(__PRETTY_FUNCTION__);

    ConservativeScalesOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    std::vector<Length> widths;
    std::vector<Length> heights;
    for (const ItemType& item_type : instance.item_types())
        for (ItemCount copy = 0; copy < item_type.copies; ++copy) {
            // One entry per copy, not per item type, so both vectors and all the scales share the
            // same index.
            widths.push_back(item_type.rect.x);
            heights.push_back(item_type.rect.y);
        }
    const Rectangle& bin = instance.bin_type(0).rect;
    // Converting before multiplying avoids integer overflow for large bins.
    const double area = static_cast<double>(bin.y) * static_cast<double>(bin.x);
    // For a feasibility problem, a bound above the number of available bins proves that no packing
    // exists: 2 bins against a bound of 3, for example.
    const auto report = [&](std::int64_t bound) {
        if (objective == Objective::BinPacking)
            formatter.update_bin_packing_bound(bound);
        else if (instance.number_of_bins() < bound)
            formatter.update_infeasible();
    };
    // The real sizes are the first scales, so the plain area bound is reported even when no
    // iterations are allowed.
    std::vector<std::vector<double>> width_scales = {std::vector<double>(widths.begin(), widths.end())};
    std::vector<std::vector<double>> height_scales = {std::vector<double>(heights.begin(), heights.end())};
    report(scaled_area_bound(width_scales[0], height_scales[0], area));

    // The end flag of the formatter is added to a copy, as the parameters are constant.
    opttools::Timer timer = parameters.timer;
    timer.add_end_boolean(formatter.end_flag());
    for (std::int64_t iteration = 1; iteration <= parameters.maximum_number_of_iterations; ++iteration) {
        if (timer.needs_to_end())
            break;
        // Copies are taken because push_back below may move the stored vectors. Both new scales of
        // a round use those of the round before, so the heights are weighted by the previous
        // widths and not the new ones.
        const std::vector<double> previous_width = width_scales.back();
        const std::vector<double> previous_height = height_scales.back();
        std::vector<double> width = conservative_scale(widths, bin.x, previous_height,
                                                       parameters.linear_programming_solver_name,
                                                       parameters.optimization_mode, timer);
        for (const std::vector<double>& height : height_scales)
            report(scaled_area_bound(width, height, area));
        // Stored before the heights are computed, so the second loop also pairs the new widths
        // with the new heights, and each pair of scales is reported once.
        width_scales.push_back(width);
        std::vector<double> height = conservative_scale(heights, bin.y, previous_width,
                                                        parameters.linear_programming_solver_name,
                                                        parameters.optimization_mode, timer);
        for (const std::vector<double>& scale : width_scales)
            report(scaled_area_bound(scale, height, area));
        height_scales.push_back(height);
        // When both scales repeat, the next round would start from the same weights.
        if (width == previous_width && height == previous_height)
            break;
    }
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
