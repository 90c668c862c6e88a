/*
 * Dives by repeated pricing: every step asks the pricing solver for columns, sorts them by reduced
 * cost and fixes as many whole copies as the rows can still hold, then prices again with those
 * columns fixed. The local activity and list of fixed columns start from the caller's fixings and
 * grow together, while the caller's data stays as it was. The separation point drives the pricing
 * throughout; the LP duals only rank what comes back.
 */
#include "rectangle/columngeneration/detail/internal_diving.hpp"

#include "rectangle/columngeneration/column_checks.hpp"
#include "rectangle/columngeneration/reduced_cost.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace columngeneration::detail {
namespace {

// How many copies of a column the rows still take: the smallest floor(room / |coefficient|)
// over its non-zero elements. Infinite when no element limits it.
double copies_that_fit(const Model& model, const Column& column, const std::vector<double>& activity)
{
    double copies = std::numeric_limits<double>::infinity();
    for (const auto& [row, coefficient] : column.elements) {
        if (coefficient == 0)
            continue;
        const Row& model_row = model.rows[static_cast<std::size_t>(row)];
        // A positive coefficient uses up room below the upper bound, a negative one room above the
        // lower bound. With upper bound 10, activity 4 and coefficient 2.5, the room is 6 and
        // floor(6 / 2.5) = 2 copies fit.
        const double room = coefficient > 0 ? model_row.upper_bound - activity[static_cast<std::size_t>(row)]
                                            : activity[static_cast<std::size_t>(row)] - model_row.lower_bound;
        copies = std::min(copies, std::floor(room / std::abs(coefficient)));
    }
    return copies;
}

}  // namespace

DivingPricing internal_diving_pricing(const ColumnGenerationData& data, bool phase_1,
                                      const std::vector<double>& separation_point, const CutDuals& cut_duals,
                                      const std::vector<double>& lp_duals)
{
    const Model& model = data.model;
    const ColumnGenerationParameters& parameters = data.parameters;
    std::vector<double> activity = data.fixed_activity;
    ColumnValues fixed = parameters.fixed_columns;
    DivingPricing result;
    for (int step = 0;; ++step) {
        PricingSolver::PricingOutput pricing =
            model.pricing_solver->solve_pricing(phase_1, fixed, parameters.branching_decisions, parameters.tabu,
                                                separation_point, cut_duals, PricingSolver::PricingType::Ordinary);
        // Later steps price with the dive's own fixings added, so only the first result describes
        // the problem the caller posed.
        if (step == 0) {
            result.overcost = pricing.overcost;
            result.row_activities = std::move(pricing.row_activities);
        }
        std::vector<ColumnPtr> candidates;
        for (const ColumnPtr& column : pricing.columns) {
            check_generated_column(model, *column);
            if (column->elements.empty())
                continue;
            result.generated_columns.push_back(column);
            if (!parameters.tabu.contains(column))
                candidates.push_back(column);
        }
        if (candidates.empty())
            return result;
        std::sort(candidates.begin(), candidates.end(), ReducedCostOrder{model, phase_1, lp_duals, cut_duals});

        bool fixed_some = false;
        for (const ColumnPtr& column : candidates) {
            // Activity already includes the candidates fixed earlier in this pass, so two columns
            // competing for one row cannot both claim the same room.
            const double copies = copies_that_fit(model, *column, activity);
            // A column that no row limits cannot be fixed at a finite value; it is passed over.
            if (!(copies > 0) || std::isinf(copies))
                continue;
            for (const auto& [row, coefficient] : column->elements)
                activity[static_cast<std::size_t>(row)] += copies * coefficient;
            fixed.emplace_back(column, copies);
            fixed_some = true;
        }
        if (!fixed_some)
            return result;
    }
}

}  // namespace columngeneration::detail
