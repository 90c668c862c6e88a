/*
 * Gathers what concurrently running jobs report into one output, and publishes it as a progress
 * table, JSON snapshots and callbacks. A reported solution or bound is handled under the mutex: it
 * is dropped unless it improves on what is stored, and otherwise stored, published and tested
 * against the stopping rule of the objective. When the rule is met, an atomic flag that the jobs
 * poll goes up, and nothing here lowers it again. The banner, the table header and the final
 * statistics take no lock, so they belong before the first report and after the last one.
 */
#include "rectangle/optimizer/algorithm_formatter.hpp"

#include "rectangle/packing/problem_type.hpp"
#include "rectangle/packing/progress_table.hpp"
#include "rectangle/packing/signed_error.hpp"
#include "rectangle/packing/tolerant_comparison.hpp"

#include <sstream>
#include <string_view>

namespace packing::rectangle {
namespace {

// The attribute tells the compiler that the default branches calling this do not continue, so
// throw_logic_error() has to throw: returning from here would be undefined behaviour.
[[noreturn]] void throw_unsupported_objective(std::string_view signature, Objective objective)
{
    std::ostringstream text;
    text << "problem type '" << ProblemType::Rectangle << "' does not support objective \"" << objective << "\"";
    throw_logic_error(signature, text.str());
}

}  // namespace

// Instance, parameters and output are kept as references and must outlive the formatter; only the
// stream is owned.
AlgorithmFormatter::AlgorithmFormatter(const Instance& instance, const Parameters& parameters, Output& output)
    : instance_(instance), parameters_(parameters), output_(output), os_(parameters.create_stream())
{
    // The other end tests run only after an improving report, so an output that arrives already
    // optimal might never raise the flag without this one. No lock is needed, since no other
    // thread can know the object yet.
    end_ = end_boolean();
}

void AlgorithmFormatter::start()
{
    // Comes before the verbosity test so that a silent run still records its parameters in the
    // JSON.
    if (parameters_.json_output)
        output_.json["Parameters"] = parameters_.to_json();
    if (parameters_.verbosity_level <= 0)
        return;
    std::ostream& os = *os_;
    os << "=================================" << std::endl
       << "          PackingEngine          " << std::endl
       << "=================================" << std::endl
       << std::endl
       << "Problem type" << std::endl
       << "------------" << std::endl
       << ProblemType::Rectangle << std::endl
       << std::endl
       << "Instance" << std::endl
       << "--------" << std::endl;
    instance_.format(os, parameters_.verbosity_level);
}

void AlgorithmFormatter::print_header()
{
    if (parameters_.verbosity_level <= 0)
        return;
    std::ostream& os = *os_;
    os << std::endl;
    // Column order and widths must match those in print() case by case, or the rows no longer line
    // up under their titles.
    switch (instance_.objective()) {
    case Objective::BinPacking:
        write_progress_row(os, {{"Time", 12}, {"Bins", 8}, {"Full waste (%)", 16}, {"Comment", 32}});
        write_progress_row(os, {{"----", 12}, {"----", 8}, {"--------------", 16}, {"-------", 32}});
        return;
    case Objective::BinPackingWithLeftovers:
        write_progress_row(os, {{"Time", 12}, {"# bins", 12}, {"Leftover", 12}, {"Comment", 32}});
        write_progress_row(os, {{"----", 12}, {"------", 12}, {"--------", 12}, {"-------", 32}});
        return;
    case Objective::OpenDimensionX:
    case Objective::OpenDimensionY: {
        const std::string_view axis = instance_.objective() == Objective::OpenDimensionX ? "X" : "Y";
        write_progress_row(os, {{"Time", 12}, {axis, 12}, {"Comment", 32}});
        write_progress_row(os, {{"----", 12}, {"-", 12}, {"-------", 32}});
        return;
    }
    case Objective::Knapsack:
    case Objective::Feasibility:
        write_progress_row(os, {{"Time", 12}, {"Profit", 14}, {"# items", 10}, {"Comment", 32}});
        write_progress_row(os, {{"----", 12}, {"------", 14}, {"-------", 10}, {"-------", 32}});
        return;
    case Objective::VariableSizedBinPacking:
        write_progress_row(os, {{"Time", 12}, {"Cost", 14}, {"# bins", 8}, {"Full waste (%)", 16}, {"Comment", 32}});
        write_progress_row(os, {{"----", 12}, {"----", 14}, {"------", 8}, {"--------------", 16}, {"-------", 32}});
        return;
    // Reached only with a positive verbosity level: a silent run with such an objective has
    // already returned above and does not throw.
    default:
        throw_unsupported_objective(__PRETTY_FUNCTION__, instance_.objective());
    }
}

void AlgorithmFormatter::print(const std::string& comment)
{
    if (parameters_.verbosity_level <= 0)
        return;
    std::ostream& os = *os_;
    const Solution& best = output_.solution_pool.best();
    const std::string time = fixed_text(output_.time, 3);
    // Share of the bin area that no item covers, in percent: bins of area 200 holding items of
    // area 150 give 100 * 50 / 200 = 25.00. A solution without bin area counts as 0, which avoids
    // a division by zero.
    const double full_waste =
        best.bin_area() == 0 ? 0.0
                             : 100.0 * static_cast<double>(best.bin_area() - best.item_area())
                                   / static_cast<double>(best.bin_area());
    switch (instance_.objective()) {
    case Objective::BinPacking:
        write_progress_row(os, {{time, 12}, {default_text(best.number_of_bins()), 8}, {fixed_text(full_waste, 2), 16}, {comment, 32}});
        return;
    case Objective::BinPackingWithLeftovers:
        write_progress_row(os, {{time, 12}, {default_text(best.number_of_bins()), 12}, {default_text(best.leftover_value()), 12},
                         {comment, 32}});
        return;
    case Objective::OpenDimensionX:
        write_progress_row(os, {{time, 12}, {default_text(best.x_max()), 12}, {comment, 32}});
        return;
    case Objective::OpenDimensionY:
        write_progress_row(os, {{time, 12}, {default_text(best.y_max()), 12}, {comment, 32}});
        return;
    case Objective::Knapsack:
    case Objective::Feasibility:
        write_progress_row(os, {{time, 12}, {default_text(best.profit()), 14}, {default_text(best.number_of_items()), 10},
                         {comment, 32}});
        return;
    case Objective::VariableSizedBinPacking:
        write_progress_row(os, {{time, 12}, {default_text(best.cost()), 14}, {default_text(best.number_of_bins()), 8},
                         {fixed_text(full_waste, 2), 16}, {comment, 32}});
        return;
    default:
        throw_unsupported_objective(__PRETTY_FUNCTION__, instance_.objective());
    }
}

void AlgorithmFormatter::end()
{
    // Refreshed before the JSON and the statistics are written, so both show the length of the
    // whole run and not the moment of the last improvement.
    output_.time = parameters_.timer.elapsed_time();
    if (parameters_.json_output)
        output_.json["Output"] = output_.to_json();
    if (parameters_.verbosity_level <= 0)
        return;
    std::ostream& os = *os_;
    os << std::endl << "Final statistics" << std::endl << "----------------" << std::endl;
    output_.format(os);
    os << std::endl << "Solution" << std::endl << "--------" << std::endl;
    output_.solution_pool.best().format(os, parameters_.verbosity_level);
}

// Bins and lengths are compared exactly, profit and cost with a tolerance. Bin packing with
// leftovers has no case here and falls to the default, so for it only proven infeasibility makes
// this true.
bool AlgorithmFormatter::end_boolean() const
{
    if (output_.is_proven_infeasible)
        return true;
    const Solution& best = output_.solution_pool.best();
    switch (instance_.objective()) {
    case Objective::BinPacking:
        // The count alone proves nothing, as a solution that leaves items out may use just as many
        // bins. With a bound of 3, a feasible solution in 3 bins ends the search and one in 4 bins
        // does not.
        return best.feasible() && best.number_of_bins() == output_.bin_packing_bound;
    case Objective::OpenDimensionX:
        return best.feasible() && best.x_max() == output_.open_dimension_x_bound;
    case Objective::OpenDimensionY:
        return best.feasible() && best.y_max() == output_.open_dimension_y_bound;
    case Objective::Knapsack:
        // Neither value being strictly greater than the other means equal up to the tolerance; a
        // plain == on doubles could miss the match through rounding.
        return best.feasible() && !strictly_greater(best.profit(), output_.knapsack_bound)
               && !strictly_greater(output_.knapsack_bound, best.profit());
    case Objective::VariableSizedBinPacking:
        return best.feasible() && !strictly_lesser(best.cost(), output_.variable_sized_bin_packing_bound)
               && !strictly_lesser(output_.variable_sized_bin_packing_bound, best.cost());
    case Objective::Feasibility:
        return best.feasible();
    default:
        return false;
    }
}

void AlgorithmFormatter::update_solution(const Solution& solution, const std::string& comment)
{
    std::lock_guard lock(mutex_);
    // Set before the solution is offered to the pool, so that the row, the snapshot and the
    // callback below carry the time of this report.
    output_.time = parameters_.timer.elapsed_time();
    // Any result other than 1 ends the report here: no row, no snapshot, no callback and no end
    // test.
    if (output_.solution_pool.add(solution, comment) != 1)
        return;
    print(comment);
    if (parameters_.json_output)
        output_.json["IntermediaryOutputs"].push_back(output_.to_json());
    parameters_.new_solution_callback(output_);
    // Tested last, so the solution that ends the search has been printed and passed to the
    // callback before the jobs are told to stop.
    if (end_boolean())
        end_ = true;
}

// Relies on the caller's lock and must not take it again, because std::mutex is not recursive. A
// bound alone can end the search: with a best solution of 5 bins, raising the bound from 4 to 5
// sets the flag. No row is printed, as the table has no column for bounds.
void AlgorithmFormatter::after_bound_update()
{
    if (parameters_.json_output)
        output_.json["IntermediaryOutputs"].push_back(output_.to_json());
    parameters_.new_solution_callback(output_);
    if (end_boolean())
        end_ = true;
}

void AlgorithmFormatter::update_bin_packing_bound(std::int64_t bound)
{
    std::lock_guard lock(mutex_);
    // A lower bound only rises. Jobs report in any order, so with 3 stored, a late 2 or another 3
    // is dropped and 4 is kept.
    if (bound <= output_.bin_packing_bound)
        return;
    output_.bin_packing_bound = bound;
    // More bins needed than the instance has: no packing exists.
    if (instance_.number_of_bins() < output_.bin_packing_bound)
        output_.is_proven_infeasible = true;
    // If infeasibility was set just above, the end test in this call returns true at once and
    // raises the flag. Calling update_infeasible() instead would lock the mutex a second time.
    after_bound_update();
}

void AlgorithmFormatter::update_knapsack_bound(double bound)
{
    std::lock_guard lock(mutex_);
    // This is an upper bound on the profit, so it only falls. Written as a negated < so that a NaN
    // is dropped along with equal and weaker bounds.
    if (!(bound < output_.knapsack_bound))
        return;
    output_.knapsack_bound = bound;
    after_bound_update();
}

void AlgorithmFormatter::update_open_dimension_x_bound(std::int64_t bound)
{
    std::lock_guard lock(mutex_);
    if (bound <= output_.open_dimension_x_bound)
        return;
    output_.open_dimension_x_bound = bound;
    after_bound_update();
}

void AlgorithmFormatter::update_open_dimension_y_bound(std::int64_t bound)
{
    std::lock_guard lock(mutex_);
    if (bound <= output_.open_dimension_y_bound)
        return;
    output_.open_dimension_y_bound = bound;
    after_bound_update();
}

void AlgorithmFormatter::update_variable_sized_bin_packing_bound(double bound)
{
    std::lock_guard lock(mutex_);
    // The cost bound is a lower one and only rises; the negated > drops a NaN here too.
    if (!(bound > output_.variable_sized_bin_packing_bound))
        return;
    output_.variable_sized_bin_packing_bound = bound;
    after_bound_update();
}

void AlgorithmFormatter::update_infeasible()
{
    std::lock_guard lock(mutex_);
    // Lets only the first proof through, so the callback is not repeated when several jobs reach
    // the same conclusion.
    if (output_.is_proven_infeasible)
        return;
    output_.is_proven_infeasible = true;
    if (parameters_.json_output)
        output_.json["IntermediaryOutputs"].push_back(output_.to_json());
    parameters_.new_solution_callback(output_);
    end_ = true;
}

// Takes no lock itself, because each method it calls does. The infeasibility and the bound are
// therefore two separate updates, and another job's report may come between them.
void AlgorithmFormatter::update_bounds(const Output& other)
{
    if (other.is_proven_infeasible)
        update_infeasible();
    switch (instance_.objective()) {
    case Objective::BinPacking:
        update_bin_packing_bound(other.bin_packing_bound);
        break;
    case Objective::OpenDimensionX:
        update_open_dimension_x_bound(other.open_dimension_x_bound);
        break;
    case Objective::OpenDimensionY:
        update_open_dimension_y_bound(other.open_dimension_y_bound);
        break;
    case Objective::Knapsack:
        update_knapsack_bound(other.knapsack_bound);
        break;
    case Objective::VariableSizedBinPacking:
        update_variable_sized_bin_packing_bound(other.variable_sized_bin_packing_bound);
        break;
    // Feasibility and bin packing with leftovers have no bound to merge; for them only the
    // infeasibility above counts.
    default:
        break;
    }
}

BinCount AlgorithmFormatter::best_feasible_number_of_bins()
{
    std::lock_guard lock(mutex_);
    const Solution& best = output_.solution_pool.best();
    return best.feasible() ? best.number_of_bins() : -1;
}

void AlgorithmFormatter::set_end()
{
    // The flag is atomic by itself; the lock makes the caller wait until a report in progress,
    // callback included, has finished. Calling this from the callback would lock the mutex twice.
    std::lock_guard lock(mutex_);
    end_ = true;
}

}  // namespace packing::rectangle
