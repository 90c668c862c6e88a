#pragma once

// A one-dimensional cutting-stock master built for the tests: one row per item type (cover its
// demand), one column per cutting pattern of a roll, counted once per roll. Its pricing solver
// is an exact bounded knapsack by dynamic programming over the roll width. Cuts are linear in
// the patterns: a constant per roll plus a weight per piece of each item type.

#include "rectangle/columngeneration/model.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace columngeneration::testing {

struct CuttingStock {
    std::int64_t roll_width;
    std::vector<std::int64_t> widths;
    std::vector<double> demands;
};

// The instance of Gilmore and Gomory: its linear relaxation needs 452.25 rolls, proven by the
// duals (0.5, 0.5, 0.25, 0), under which no pattern is worth more than one roll.
inline CuttingStock gilmore_gomory() { return CuttingStock{100, {45, 36, 31, 14}, {97, 610, 395, 211}}; }

struct LinearCut : Cut {
    double per_roll = 0;
    std::vector<double> per_piece;  // by item type
};

inline const std::vector<double>& pieces_of(const Column& column)
{
    return *std::static_pointer_cast<const std::vector<double>>(column.extra);
}

inline ColumnPtr make_pattern(const std::vector<double>& pieces)
{
    auto column = std::make_shared<Column>();
    column->type = VariableType::Integer;
    column->lower_bound = 0;
    column->upper_bound = std::numeric_limits<double>::infinity();
    column->objective_coefficient = 1;
    for (std::size_t item = 0; item < pieces.size(); ++item) {
        if (pieces[item] == 0)
            continue;
        column->elements.emplace_back(static_cast<std::int64_t>(item), pieces[item]);
        column->name += std::to_string(static_cast<int>(pieces[item])) + "x" + std::to_string(item) + " ";
    }
    column->extra = std::make_shared<std::vector<double>>(pieces);
    return column;
}

class KnapsackPricing : public PricingSolver {
public:
    explicit KnapsackPricing(CuttingStock instance) : instance_(std::move(instance)) {}

    PricingOutput solve_pricing(bool objective_ignored, const ColumnValues& fixed_columns,
                                const BranchingDecisions&, const ColumnIdentitySet&, const std::vector<double>& duals,
                                const CutDuals& cut_duals, PricingType pricing_type) override
    {
        ++number_of_calls;
        if (pricing_type == PricingType::Dual)
            ++number_of_dual_calls;
        const std::size_t n = instance_.widths.size();
        // Demand left by the fixed columns; a covered item type must not appear in a pattern,
        // since its row may have left the master.
        std::vector<double> left = instance_.demands;
        for (const auto& [column, value] : fixed_columns)
            for (const auto& [row, coefficient] : column->elements)
                left[static_cast<std::size_t>(row)] -= value * coefficient;
        std::vector<double> values(duals.begin(), duals.begin() + static_cast<std::ptrdiff_t>(n));
        double cost = objective_ignored ? 0.0 : 1.0;
        for (const auto& [cut, dual] : cut_duals) {
            const auto& linear = static_cast<const LinearCut&>(*cut);
            cost -= dual * linear.per_roll;
            for (std::size_t item = 0; item < n; ++item)
                values[item] += dual * linear.per_piece[item];
        }
        // A little value per unit of width lets item types of zero dual fill the rest of a roll.
        std::vector<double> filling_values = values;
        for (std::size_t item = 0; item < n; ++item)
            if (values[item] >= 0)
                filling_values[item] += 1e-7 * static_cast<double>(instance_.widths[item])
                                        / static_cast<double>(instance_.roll_width);
        const std::vector<double> best = best_pattern(filling_values, left);
        double best_value = 0;
        for (std::size_t item = 0; item < n; ++item)
            best_value += values[item] * best[item];
        // The best pattern is returned even when it does not improve (a completion needs it);
        // then the relaxation is optimal and the bound term is 0.
        PricingOutput output;
        if (std::any_of(best.begin(), best.end(), [](double pieces) { return pieces > 0; }))
            output.columns.push_back(make_pattern(best));
        if (!(cost - best_value < -1e-9))
            output.overcost = 0;
        return output;
    }

    bool has_cuts() override { return with_cuts; }

    std::vector<CutPtr> separate_cuts(const Solution& solution) override
    {
        ++number_of_separations;
        return separator ? separator(solution) : std::vector<CutPtr>{};
    }

    double coefficient(const CutPtr& cut, const ColumnPtr& column) override
    {
        const auto& linear = static_cast<const LinearCut&>(*cut);
        double coefficient = linear.per_roll;
        const std::vector<double>& pieces = pieces_of(*column);
        for (std::size_t item = 0; item < pieces.size(); ++item)
            coefficient += linear.per_piece[item] * pieces[item];
        return coefficient;
    }

    int number_of_calls = 0;
    int number_of_dual_calls = 0;
    int number_of_separations = 0;
    bool with_cuts = false;
    std::function<std::vector<CutPtr>(const Solution&)> separator;

private:
    // The pattern of largest value by dynamic programming over the width, at most the demand
    // left of each item type, only item types of positive value.
    std::vector<double> best_pattern(const std::vector<double>& values, const std::vector<double>& left) const
    {
        const std::size_t n = instance_.widths.size();
        const auto width = static_cast<std::size_t>(instance_.roll_width);
        std::vector<std::vector<double>> value(n + 1, std::vector<double>(width + 1, 0.0));
        std::vector<std::vector<int>> copies(n + 1, std::vector<int>(width + 1, 0));
        for (std::size_t item = 1; item <= n; ++item) {
            const auto item_width = static_cast<std::size_t>(instance_.widths[item - 1]);
            const int most = values[item - 1] > 1e-12 && left[item - 1] > 1e-9
                                 ? static_cast<int>(std::min<double>(std::ceil(left[item - 1]),
                                                                     static_cast<double>(width / item_width)))
                                 : 0;
            for (std::size_t capacity = 0; capacity <= width; ++capacity) {
                value[item][capacity] = value[item - 1][capacity];
                for (int k = 1; k <= most && static_cast<std::size_t>(k) * item_width <= capacity; ++k) {
                    const double candidate = value[item - 1][capacity - static_cast<std::size_t>(k) * item_width]
                                             + k * values[item - 1];
                    if (candidate > value[item][capacity] + 1e-12) {
                        value[item][capacity] = candidate;
                        copies[item][capacity] = k;
                    }
                }
            }
        }
        std::vector<double> pattern(n, 0.0);
        std::size_t capacity = width;
        for (std::size_t item = n; item >= 1; --item) {
            pattern[item - 1] = copies[item][capacity];
            capacity -= static_cast<std::size_t>(copies[item][capacity]) * static_cast<std::size_t>(instance_.widths[item - 1]);
        }
        return pattern;
    }

    CuttingStock instance_;
};

// Rows "item i" with bounds [demand, +inf), or [demand, demand] when `exact`; no static column.
inline Model cutting_stock_model(const CuttingStock& instance, bool exact = false)
{
    Model model;
    model.objective_sense = ObjectiveSense::Minimize;
    for (std::size_t item = 0; item < instance.widths.size(); ++item)
        model.rows.push_back(Row{"item " + std::to_string(item), instance.demands[item],
                                 exact ? instance.demands[item] : std::numeric_limits<double>::infinity(), 0,
                                 instance.demands[item], 0});
    model.pricing_solver = std::make_unique<KnapsackPricing>(instance);
    return model;
}

inline KnapsackPricing& pricing_of(const Model& model) { return static_cast<KnapsackPricing&>(*model.pricing_solver); }

}  // namespace columngeneration::testing
