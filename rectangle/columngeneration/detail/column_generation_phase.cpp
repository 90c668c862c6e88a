/*
 * Solves the linear relaxation of a model over a restricted master that grows as improving columns
 * are found. run() builds the master once, then iterate() solves it, reads its duals and takes
 * columns from the pool or the pricing solver until none enters or a limit is met. The relaxation
 * solution is then built, and a dual pricing that adds columns sends control back to iterate().
 * Values of the last solve pass between methods through members, while counters, bound, pool and
 * cuts live in the shared ColumnGenerationData. Primals and duals may be read only after an
 * optimal solve.
 */
#include "rectangle/columngeneration/detail/column_generation_phase.hpp"

#include "rectangle/columngeneration/column_checks.hpp"
#include "rectangle/columngeneration/detail/dual_smoothing.hpp"
#include "rectangle/columngeneration/detail/internal_diving.hpp"
#include "rectangle/columngeneration/detail/restricted_master.hpp"
#include "rectangle/columngeneration/detail/rounding_heuristic.hpp"
#include "rectangle/columngeneration/reduced_cost.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace columngeneration::detail {
namespace {

// As an overcost this also means that a pricing gave no bound; apply_overcost() then leaves the
// current bound alone.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One phase: its restricted master, the duals of its last solve and the smoothing state.
class Phase {
public:
    // The duals have one entry per model row and start at zero; rows outside data.kept_rows keep
    // that zero, since iterate() writes kept rows only. The overcost starts on the side that
    // proves nothing: infinity is ignored by apply_overcost() when maximizing, and minus infinity
    // yields a trivial lower bound when minimizing.
    Phase(ColumnGenerationData& data, bool phase_1)
        : data_(data),
          model_(data.model),
          parameters_(data.parameters),
          output_(data.output),
          phase_1_(phase_1),
          master_(data, phase_1),
          smoothing_(data.parameters, data.kept_rows, data.model.rows.size()),
          duals_(data.model.rows.size(), 0.0),
          overcost_(data.maximize() ? kInfinity : -kInfinity)
    {
    }

    PhaseResult run();

private:
    void build_master();
    // Solve, price and add, from iteration 1, until the phase ends.
    void iterate();
    // Dummy-free verification, timed.
    bool verify_without_dummies(const std::vector<ColumnPtr>& columns);
    bool stop_condition() const;
    // A limit of -1 means no limit. The count is kept in the output and is not reset by the phase,
    // unlike iteration_.
    bool iteration_limit_reached() const
    {
        return parameters_.maximum_number_of_iterations != -1
               && output_.number_of_column_generation_iterations >= parameters_.maximum_number_of_iterations;
    }
    // Judged at the master's own duals, even for a column that was priced at smoothed duals.
    bool improving(const ColumnPtr& column) const;
    // The real columns of the master with their values in the last solve.
    ColumnValues master_values() const;
    std::vector<ColumnPtr> search_column_pool();
    std::vector<ColumnPtr> price();
    PricingSolver::PricingOutput price_once(const std::vector<double>& duals, PricingSolver::PricingType type);
    void apply_overcost(double overcost);
    void add_entering_columns(const std::vector<ColumnPtr>& entering);
    // The relaxation solution of the master; sets `dummy_used_`.
    Solution build_relaxation_solution();
    // A pricing at the plain duals once the master stalls; true when it added columns.
    bool dual_pricing();

    // data_ is held by reference and must outlive the phase; output_ is data_.output under a
    // shorter name, so a write through one is seen through the other.
    ColumnGenerationData& data_;
    const Model& model_;
    const ColumnGenerationParameters& parameters_;
    ColumnGenerationOutput& output_;
    bool phase_1_;
    RestrictedMaster master_;
    DualSmoothing smoothing_;
    // Indexed by model row, not by the row's position in the master.
    std::vector<double> duals_;
    // Kept in the order of data_.lp_cuts, because the cut duals are read from the solver by
    // position.
    CutDuals cut_duals_;
    // Objective of the master alone, without data_.fixed_objective. Phase 1 compares it with zero,
    // so the fixed part must stay out.
    double lp_objective_ = 0;
    double overcost_;
    // Activities reported by this iteration's pricing. Empty when the columns came from the pool,
    // and iterate() then computes activities from the entering columns.
    std::vector<double> row_activities_;
    // Restarts at 1 whenever iterate() is called, also after a dual pricing. The smoothing uses no
    // directional step in iteration 1.
    std::int64_t iteration_ = 1;
    // The previous iteration called the pricing solver.
    bool rounding_ = true;
    // False until build_relaxation_solution() sets it, so a phase cut short during its first
    // solves reports no infeasibility.
    bool dummy_used_ = false;
    // The last solve was cut short by the stop condition.
    bool unsolved_ = false;
};

bool Phase::stop_condition() const { return parameters_.timer.needs_to_end(); }

bool Phase::improving(const ColumnPtr& column) const
{
    // With a tolerance of 0.001 and minimization, a reduced cost of -0.5 improves, while -0.0005
    // counts as zero. Without the tolerance, rounding noise could keep the loop adding columns
    // that gain nothing.
    const double reduced_cost = compute_reduced_cost(model_, phase_1_, duals_, cut_duals_, column);
    return data_.maximize() ? reduced_cost > parameters_.optimality_tolerance
                            : reduced_cost < -parameters_.optimality_tolerance;
}

// The pricing solver is initialized first, with the fixed columns and branching decisions, since
// its answer tells which columns must stay out of this master.
void Phase::build_master()
{
    const Clock::time_point start = Clock::now();
    output_.number_of_columns = 0;
    std::vector<ColumnPtr> entering = model_.columns;
    entering.insert(entering.end(), data_.columns_to_add.begin(), data_.columns_to_add.end());
    const std::vector<ColumnPtr> excluded_list =
        model_.pricing_solver->initialize_pricing(entering, parameters_.fixed_columns, parameters_.branching_decisions);
    const ColumnIdentitySet excluded(excluded_list.begin(), excluded_list.end());
    if (phase_1_)
        master_.add_dummy_columns();
    master_.add_static_columns(excluded);
    for (const ColumnPtr& column : data_.columns_to_add) {
        // The check precedes the filters, so a malformed column is examined even if it would be
        // skipped below.
        check_generated_column(model_, *column);
        if (excluded.contains(column) || parameters_.tabu.contains(column) || !usable_column(data_, *column))
            continue;
        master_.add_column(column);
    }
    output_.lp_construction_time += seconds_since(start);
    // One zero dual per cut, in master order. iterate() overwrites the values after its solve but
    // relies on this size and order.
    for (const LpCut& lp_cut : data_.lp_cuts)
        cut_duals_.emplace_back(lp_cut.cut, 0.0);
}

// A null entry in master_.columns() stands for a dummy column and is left out. The index in that
// list is also the column's index in the solver.
ColumnValues Phase::master_values() const
{
    ColumnValues values;
    for (std::size_t lp_column = 0; lp_column < master_.columns().size(); ++lp_column)
        if (master_.columns()[lp_column] != nullptr)
            values.emplace_back(master_.columns()[lp_column],
                                master_.solver().primal(static_cast<std::int64_t>(lp_column)));
    return values;
}

// Reuses columns priced earlier that did not improve at the duals of that time but do at the
// present ones, which can spare a call to the pricing solver.
std::vector<ColumnPtr> Phase::search_column_pool()
{
    const Clock::time_point start = Clock::now();
    std::vector<ColumnPtr> entering;
    for (const ColumnPtr& column : data_.column_pool)
        if (!master_.contains(column) && !parameters_.tabu.contains(column) && improving(column))
            entering.push_back(column);
    output_.column_pool_search_time += seconds_since(start);
    return entering;
}

// Shared by ordinary and dual pricing; the columns are checked here before a caller puts them in
// the pool or the master.
PricingSolver::PricingOutput Phase::price_once(const std::vector<double>& duals, PricingSolver::PricingType type)
{
    PricingSolver::PricingOutput pricing = model_.pricing_solver->solve_pricing(
        phase_1_, parameters_.fixed_columns, parameters_.branching_decisions, parameters_.tabu, duals, cut_duals_,
        type);
    for (const ColumnPtr& column : pricing.columns)
        check_generated_column(model_, *column);
    return pricing;
}

// Prices at smoothed duals, moving the point towards the master's duals after each attempt
// that finds no improving column, until an attempt at unsmoothed duals.
std::vector<ColumnPtr> Phase::price()
{
    // Initial restricts diving to cutting-plane iteration 0, that is, before any cut round has
    // passed.
    const bool diving = parameters_.internal_diving == ActivationMode::Always
                        || (parameters_.internal_diving == ActivationMode::Initial && data_.cutting_plane_iteration == 0);
    std::vector<ColumnPtr> entering;
    smoothing_.start_pricing_step();
    std::int64_t attempt = 1;
    for (;; ++attempt) {
        // Reaching a second attempt means that the previous smoothed point gave no column
        // improving at the master's duals.
        if (attempt > 1)
            ++output_.number_of_mispricings;
        const SmoothingUsed used = smoothing_.compute_separation_point(duals_, iteration_, attempt);
        const Clock::time_point start = Clock::now();
        std::vector<ColumnPtr> generated;
        double overcost = kInfinity;
        if (diving) {
            DivingPricing found = internal_diving_pricing(data_, phase_1_, smoothing_.separation_point(), cut_duals_,
                                                          duals_);
            generated = std::move(found.generated_columns);
            overcost = found.overcost;
            row_activities_ = std::move(found.row_activities);
        } else {
            PricingSolver::PricingOutput found =
                price_once(smoothing_.separation_point(), PricingSolver::PricingType::Ordinary);
            generated = std::move(found.columns);
            overcost = found.overcost;
            row_activities_ = std::move(found.row_activities);
        }
        // The bound term of a pricing at smoothed duals does not bound the master at its own
        // duals, so it gives no bound.
        overcost_ = used.at_duals() ? overcost : kInfinity;
        output_.pricing_time += seconds_since(start);
        ++output_.number_of_pricings;
        const bool unsmoothed = used.beta == 0 && used.rho == 0;
        if (unsmoothed)
            ++output_.number_of_no_stab_pricings;
        // A column already in the pool can be dropped: iterate() prices only after
        // search_column_pool() found nothing at these same duals, and columns from earlier
        // attempts were tested when inserted. New columns are stored even when they do not improve
        // now, so that a later pool search can pick them up.
        for (const ColumnPtr& column : generated) {
            if (!data_.column_pool.insert(column).second)
                continue;
            output_.columns.push_back(column);
            if (improving(column))
                entering.push_back(column);
        }
        // An attempt at the master's duals is the last one, even when the directional parameter
        // is positive but no longer applied.
        if (!entering.empty() || unsmoothed || used.at_duals())
            break;
    }
    if (attempt == 1)
        ++output_.number_of_first_try_pricings;
    return entering;
}

void Phase::apply_overcost(double overcost)
{
    // The remaining cases rest on the overcost being the term which, added to the master's value,
    // bounds the full problem. When minimizing in phase 2, a relaxation value of 100 and an
    // overcost of -5 give a lower bound of 95.
    if (overcost == kInfinity)
        return;
    if (!phase_1_) {
        data_.formatter.update_bound(overcost + output_.relaxation_solution_value);
        return;
    }
    // The dummy columns cannot be priced out: the master cannot be made feasible.
    const double value = lp_objective_ + overcost;
    if (!data_.maximize() && value > kTolerance)
        data_.formatter.update_bound(kInfinity);
    if (data_.maximize() && value < -kTolerance)
        data_.formatter.update_bound(-kInfinity);
}

void Phase::add_entering_columns(const std::vector<ColumnPtr>& entering)
{
    for (const ColumnPtr& column : entering)
        master_.add_column(column);
}

// The order within an iteration matters: the solve comes first, then the duals are copied, and
// only then may reduced costs be computed, because improving() reads the copies and not the
// solver.
void Phase::iterate()
{
    for (iteration_ = 1;; ++iteration_) {
        const Clock::time_point solve_start = Clock::now();
        const LinearProgrammingStatus status = master_.solver().solve();
        output_.linear_programming_time += seconds_since(solve_start);
        ++output_.number_of_column_generation_iterations;
        if (status != LinearProgrammingStatus::Optimal) {
            // Nothing of an unsolved master is read: no value, no bound, no relaxation.
            if (!stop_condition())
                throw_unsolved_master(status);
            unsolved_ = true;
            return;
        }
        lp_objective_ = master_.solver().objective();
        output_.relaxation_solution_value = lp_objective_ + data_.fixed_objective;
        // The value just solved is already in the output here, so stopping loses no result; the
        // duals are left as they were in the previous iteration.
        if (stop_condition() || iteration_limit_reached())
            return;

        // If the first solve already does without dummy columns, the starting columns are feasible
        // and phase 1 needs no pricing. Dummies below kTolerance count as unused, hence the
        // separate verification that the real columns suffice by themselves.
        if (phase_1_ && iteration_ == 1) {
            std::vector<ColumnPtr> used;
            bool dummy = false;
            for (std::size_t lp_column = 0; lp_column < master_.columns().size(); ++lp_column) {
                if (std::abs(master_.solver().primal(static_cast<std::int64_t>(lp_column))) < kTolerance)
                    continue;
                if (master_.columns()[lp_column] == nullptr)
                    dummy = true;
                else
                    used.push_back(master_.columns()[lp_column]);
            }
            if (!dummy && verify_without_dummies(used))
                return;
        }

        const std::int64_t number_of_kept_rows = data_.number_of_kept_rows();
        // Master rows are numbered by position among the kept rows and the cuts follow them. With
        // kept_rows {0, 2, 5}, solver dual 1 goes to duals_[2], and the first cut has solver dual
        // 3.
        for (std::int64_t kept = 0; kept < number_of_kept_rows; ++kept)
            duals_[static_cast<std::size_t>(data_.kept_rows[static_cast<std::size_t>(kept)])] =
                master_.solver().dual(kept);
        for (std::size_t cut = 0; cut < cut_duals_.size(); ++cut)
            cut_duals_[cut].second = master_.solver().dual(number_of_kept_rows + static_cast<std::int64_t>(cut));
        // Cleared so that activities of an earlier pricing are not taken for those of columns
        // found in the pool.
        row_activities_.clear();

        if (!phase_1_ && parameters_.rounding_heuristic != ActivationMode::Never && rounding_)
            run_rounding_heuristic(data_, master_values(), duals_, cut_duals_);

        std::vector<ColumnPtr> entering = search_column_pool();
        // When phase 2 is no longer strictly better than the reference value, pricing is skipped.
        // With an empty pool search as well, entering stays empty and the loop ends below.
        const bool stalled = !phase_1_ && !strictly_better(data_, output_.relaxation_solution_value, data_.reference_value);
        if (!entering.empty() || stalled) {
            rounding_ = false;
        } else {
            rounding_ = true;
            entering = price();
        }

        // Also runs when price() was not called in this iteration; the overcost of the last
        // pricing is then combined with the new master value.
        apply_overcost(overcost_);
        data_.formatter.print_column_generation_iteration(output_.number_of_column_generation_iterations,
                                                          output_.number_of_columns,
                                                          output_.relaxation_solution_value, output_.bound);
        parameters_.iteration_callback(output_);
        if (gap_closed(data_) || cutoff_reached(data_) || entering.empty())
            return;

        // Without reported activities, one unit of each entering column is assumed: two columns
        // with coefficients 2 and 3 in a row give it activity 5. The smoothing turns the
        // activities into a subgradient.
        std::vector<double> activity = row_activities_;
        if (activity.empty()) {
            activity.assign(model_.rows.size(), 0.0);
            for (const ColumnPtr& column : entering)
                for (const auto& [row, coefficient] : column->elements)
                    activity[static_cast<std::size_t>(row)] += coefficient;
        }
        smoothing_.update(duals_, activity, data_.kept_lower_bounds, data_.kept_upper_bounds);
        add_entering_columns(entering);
    }
}

bool Phase::verify_without_dummies(const std::vector<ColumnPtr>& columns)
{
    const Clock::time_point start = Clock::now();
    const bool feasible = master_.feasible_without_dummies(columns);
    output_.dummy_free_verification_time += seconds_since(start);
    return feasible;
}

// Fixed columns go in first, because the master does not hold their contribution: the result is a
// solution of the whole model, not of the residual one.
Solution Phase::build_relaxation_solution()
{
    SolutionBuilder builder(model_);
    for (const auto& [column, value] : parameters_.fixed_columns)
        builder.add_column(column, value);
    dummy_used_ = false;
    std::vector<ColumnPtr> collected;
    for (std::size_t lp_column = 0; lp_column < master_.columns().size(); ++lp_column) {
        const double value = master_.solver().primal(static_cast<std::int64_t>(lp_column));
        if (std::abs(value) < kTolerance)
            continue;
        const ColumnPtr& column = master_.columns()[lp_column];
        if (column == nullptr) {
            dummy_used_ = true;
            continue;
        }
        // A value above the column's bound by more than kTolerance means that the master's
        // solution cannot be used, for example 1.5 for a column bounded by 1, so the phase throws
        // rather than pass it on.
        if (value > column->upper_bound + kTolerance) {
            std::ostringstream message;
            message << "column_id " << lp_column << std::endl
                    << "solver->primal(column_id) " << value << std::endl
                    << "*solver_columns[column_id] " << *column << std::endl
                    << "solver_columns[column_id]->upper_bound " << column->upper_bound << std::endl;
            throw std::runtime_error(message.str());
        }
        builder.add_column(column, value);
        if (phase_1_)
            collected.push_back(column);
    }
    // Small dummy values were dropped by the tolerance above, so phase 1 claims feasibility only
    // if the real columns pass the check alone.
    if (phase_1_ && !dummy_used_ && !verify_without_dummies(collected))
        dummy_used_ = true;
    return builder.build();
}

bool Phase::dual_pricing()
{
    // When minimizing with a cutoff of 100, a relaxation value of 100 or more reaches it; when
    // maximizing, 100 or less does. An infinite cutoff switches the test off.
    const bool cutoff = parameters_.objective_cutoff != kInfinity
                        && (data_.maximize()
                                ? output_.relaxation_solution_value <= parameters_.objective_cutoff + kTolerance
                                : output_.relaxation_solution_value >= parameters_.objective_cutoff - kTolerance);
    // Phase 1 asks for this pricing while a dummy column is still in use, phase 2 when the cutoff
    // is reached. The counter in data_ lets it through at values 0 and 1, and a pricing solver
    // without cuts never gets here.
    const bool wanted = phase_1_ ? dummy_used_ : cutoff;
    if (!wanted || !model_.pricing_solver->has_cuts() || data_.number_of_dual_pricings_tried > 1)
        return false;
    ++data_.number_of_dual_pricings_tried;
    const Clock::time_point start = Clock::now();
    const PricingSolver::PricingOutput pricing = price_once(duals_, PricingSolver::PricingType::Dual);
    const double duration = seconds_since(start);
    output_.pricing_time += duration;
    output_.dual_pricing_time += duration;
    ++output_.number_of_pricings;
    ++output_.number_of_dual_pricings;
    apply_overcost(pricing.overcost);
    std::vector<ColumnPtr> entering;
    for (const ColumnPtr& column : pricing.columns) {
        if (!data_.column_pool.insert(column).second)
            continue;
        output_.columns.push_back(column);
        if (improving(column))
            entering.push_back(column);
    }
    add_entering_columns(entering);
    return !entering.empty();
}

// Returns with stopped set when the timer or the iteration count ends the phase, and otherwise
// once dual_pricing() adds no column.
PhaseResult Phase::run()
{
    build_master();
    for (;;) {
        iterate();
        if (unsolved_)
            return PhaseResult{dummy_used_, true};
        Solution relaxation = build_relaxation_solution();
        const bool beyond_limit = parameters_.maximum_number_of_iterations != -1
                                  && output_.number_of_column_generation_iterations
                                         > parameters_.maximum_number_of_iterations;
        // Stored before the stop test, so a stopped phase still leaves its latest relaxation in
        // the output; the feasibility flag below is set only when the phase goes on.
        output_.relaxation_solution = std::move(relaxation);
        if (stop_condition() || beyond_limit)
            return PhaseResult{dummy_used_, true};
        output_.relaxation_solution_is_feasible = !dummy_used_;
        if (!dual_pricing())
            break;
    }
    // Phase 2 has no dummy columns to absorb a violated row, so an infeasible solution here breaks
    // an assumption of the algorithm and is not a normal outcome.
    if (!phase_1_ && !output_.relaxation_solution.row_feasible())
        throw std::logic_error("columngeneration::column_generation: infeasible relaxation solution.");
    return PhaseResult{dummy_used_, false};
}

}  // namespace

// The master, duals and smoothing state last for this call; what the next phase can reuse, such as
// the column pool, is in data.
PhaseResult column_generation_phase(ColumnGenerationData& data, bool phase_1)
{
    Phase phase(data, phase_1);
    return phase.run();
}

}  // namespace columngeneration::detail
