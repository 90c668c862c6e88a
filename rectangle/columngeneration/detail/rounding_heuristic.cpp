#include "rectangle/columngeneration/detail/rounding_heuristic.hpp"

#include "rectangle/columngeneration/reduced_cost.hpp"
#include "rectangle/columngeneration/solution.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace columngeneration::detail {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A master column with a smaller value takes no part in the greedy pass.
constexpr double kMinimumValue = 1e-6;
// The greedy pass stops once the rest of the infeasibility is less than this many average
// reductions per column since the checkpoint, and moves the checkpoint every so many columns.
constexpr double kRemainingReductions = 2;
constexpr std::size_t kCheckpointColumns = 10;

double violation(double value, double lower, double upper)
{
    return std::max(value - upper, 0.0) + std::max(lower - value, 0.0);
}

// The partial integer solution and how far it is from feasible: u sums, over the rows violated
// at the start, the current violation relative to the initial one (and the same for the value
// against the incumbent), so it starts at the number of such rows and is 0 once all hold.
class Rounding {
public:
    explicit Rounding(const ColumnGenerationData& data)
        : model_(data.model), activity_(data.fixed_activity), objective_(data.fixed_objective)
    {
        const Solution& incumbent = data.output.solution;
        has_incumbent_ = incumbent.feasible();
        if (has_incumbent_) {
            if (data.maximize())
                low_ = incumbent.objective_value();
            else
                high_ = incumbent.objective_value();
        }
        for (std::size_t row = 0; row < model_.rows.size(); ++row) {
            initial_violation_.push_back(
                violation(activity_[row], model_.rows[row].lower_bound, model_.rows[row].upper_bound));
            infeasibility_ += row_contribution(row);
        }
        initial_objective_violation_ = has_incumbent_ ? violation(objective_, low_, high_) : 0;
        infeasibility_ += objective_contribution();
    }

    double infeasibility() const { return infeasibility_; }
    const ColumnValues& rounded() const { return rounded_; }

    // The most copies of a column that keep every row within its bounds and the value within
    // the incumbent's; whole for an integer column; never negative.
    double copies_that_fit(const Column& column) const
    {
        double copies = column.upper_bound;
        for (const auto& [row, coefficient] : column.elements) {
            const Row& model_row = model_.rows[static_cast<std::size_t>(row)];
            const double activity = activity_[static_cast<std::size_t>(row)];
            if (coefficient > 0)
                copies = std::min(copies, (model_row.upper_bound - activity) / coefficient);
            else if (coefficient < 0)
                copies = std::min(copies, (activity - model_row.lower_bound) / -coefficient);
        }
        const double objective = column.objective_coefficient;
        if (has_incumbent_) {
            if (objective > 0 && std::isfinite(high_))
                copies = std::min(copies, (high_ - objective_) / objective);
            if (objective < 0 && std::isfinite(low_))
                copies = std::min(copies, (low_ - objective_) / objective);
        }
        if (column.type == VariableType::Integer)
            copies = std::floor(copies);
        return std::max(copies, 0.0);
    }

    void take(const ColumnPtr& column, double copies)
    {
        for (const auto& [row, coefficient] : column->elements) {
            const auto index = static_cast<std::size_t>(row);
            infeasibility_ -= row_contribution(index);
            activity_[index] += copies * coefficient;
            infeasibility_ += row_contribution(index);
        }
        infeasibility_ -= objective_contribution();
        objective_ += copies * column->objective_coefficient;
        infeasibility_ += objective_contribution();
        rounded_.emplace_back(column, copies);
    }

private:
    double row_contribution(std::size_t row) const
    {
        if (initial_violation_[row] <= 0)
            return 0;
        return violation(activity_[row], model_.rows[row].lower_bound, model_.rows[row].upper_bound)
               / initial_violation_[row];
    }

    double objective_contribution() const
    {
        if (initial_objective_violation_ <= 0)
            return 0;
        return violation(objective_, low_, high_) / initial_objective_violation_;
    }

    const Model& model_;
    std::vector<double> activity_;
    double objective_;
    bool has_incumbent_ = false;
    double low_ = -kInfinity;
    double high_ = kInfinity;
    std::vector<double> initial_violation_;
    double initial_objective_violation_ = 0;
    double infeasibility_ = 0;
    ColumnValues rounded_;
};

// The master's columns, largest value first, each as often as it fits; stops early once the
// rest of the infeasibility looks small against the recent progress.
void greedy_pass(Rounding& rounding, const ColumnValues& master_columns)
{
    ColumnValues candidates;
    for (const auto& [column, value] : master_columns)
        if (std::abs(value) >= kMinimumValue)
            candidates.emplace_back(column, value);
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& first, const auto& second) { return first.second > second.second; });

    double checkpoint_infeasibility = rounding.infeasibility();
    std::size_t checkpoint_columns = 0;
    for (const auto& [column, value] : candidates) {
        const double copies = rounding.copies_that_fit(*column);
        if (copies <= 0)
            continue;
        rounding.take(column, copies);
        const std::size_t taken = rounding.rounded().size();
        const double reduction = checkpoint_infeasibility - rounding.infeasibility();
        if (reduction > 0
            && rounding.infeasibility() / (reduction / static_cast<double>(taken - checkpoint_columns))
                   < kRemainingReductions)
            return;
        if (taken - checkpoint_columns >= kCheckpointColumns) {
            checkpoint_columns = taken;
            checkpoint_infeasibility = rounding.infeasibility();
        }
    }
}

// Prices at the LP duals with the rounded columns fixed and takes the new columns, most
// improving first, until every row holds or nothing more can be taken.
void complete(ColumnGenerationData& data, Rounding& rounding, const std::vector<double>& lp_duals,
              const CutDuals& cut_duals)
{
    const Model& model = data.model;
    const ColumnGenerationParameters& parameters = data.parameters;
    while (rounding.infeasibility() > 0) {
        const PricingSolver::PricingOutput pricing =
            model.pricing_solver->solve_pricing(false, rounding.rounded(), parameters.branching_decisions,
                                                parameters.tabu, lp_duals, cut_duals, PricingSolver::PricingType::Ordinary);
        std::vector<ColumnPtr> candidates;
        for (const ColumnPtr& column : pricing.columns) {
            if (column->elements.empty())
                continue;
            if (data.column_pool.insert(column).second)
                data.output.columns.push_back(column);
            if (!parameters.tabu.contains(column))
                candidates.push_back(column);
        }
        if (candidates.empty())
            return;
        std::sort(candidates.begin(), candidates.end(),
                  ReducedCostOrder{model, false, lp_duals, cut_duals});
        bool taken_some = false;
        for (const ColumnPtr& column : candidates) {
            const double copies = rounding.copies_that_fit(*column);
            if (copies <= 0)
                continue;
            rounding.take(column, copies);
            taken_some = true;
            if (rounding.infeasibility() <= 0)
                return;
        }
        if (!taken_some)
            return;
    }
}

}  // namespace

void run_rounding_heuristic(ColumnGenerationData& data, const ColumnValues& master_columns,
                            const std::vector<double>& lp_duals, const CutDuals& cut_duals)
{
    const auto started = std::chrono::steady_clock::now();
    Rounding rounding(data);
    // Fixed columns that already satisfy everything are not reported as a solution.
    if (rounding.infeasibility() > 0) {
        greedy_pass(rounding, master_columns);
        complete(data, rounding, lp_duals, cut_duals);

        SolutionBuilder builder(data.model);
        for (const auto& [column, value] : data.parameters.fixed_columns)
            builder.add_column(column, value);
        for (const auto& [column, value] : rounding.rounded())
            builder.add_column(column, value);
        const Solution solution = builder.build();
        if (solution.feasible())
            data.formatter.update_solution(solution);
    }
    data.output.rounding_heuristic_time +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace columngeneration::detail
