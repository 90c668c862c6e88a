#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/opttools/compose_stream.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace packing::rectangle {

// Where a rectangle algorithm reports: keeps the best solution and the best bounds in the
// output, prints the progress table, calls the caller's new-solution callback, and raises its
// end flag once the best solution provably meets the bound of the objective (or the instance
// is proved infeasible). Shared by all jobs of an optimiser call: every update takes the lock
// for its whole effect, the callback included, so the callback must not call back in here.
class AlgorithmFormatter {
public:
    using Parameters = packing::Parameters<Instance, Solution, Output>;

    // Starts with the end flag raised when the output already meets its bound.
    AlgorithmFormatter(const Instance& instance, const Parameters& parameters, Output& output);
    AlgorithmFormatter(const AlgorithmFormatter&) = delete;
    AlgorithmFormatter& operator=(const AlgorithmFormatter&) = delete;

    // Banner and table header at the beginning of a run, final statistics at its end; called
    // on the algorithm's own thread while no job reports.
    void start();
    void print_header();
    void end();

    void update_solution(const Solution& solution, const std::string& comment);
    void update_bin_packing_bound(std::int64_t bound);
    void update_knapsack_bound(double bound);
    void update_open_dimension_x_bound(std::int64_t bound);
    void update_open_dimension_y_bound(std::int64_t bound);
    void update_variable_sized_bin_packing_bound(double bound);
    void update_infeasible();
    // Merges another output's infeasibility and its bound of the instance's objective.
    void update_bounds(const Output& other);

    // The bins of the best solution when it packs every item; -1 while it leaves some out.
    // Lets a meta-algorithm give up a construction that can no longer beat it.
    BinCount best_feasible_number_of_bins();

    // The end flag: set, never cleared. Algorithms poll it through their timers.
    const std::atomic<bool>* end_flag() const { return &end_; }
    bool ended() const { return end_.load(); }
    // Stops every algorithm that polls the flag (the optimiser after its jobs, the memory
    // watchdog).
    void set_end();

private:
    // True when the search may stop: infeasibility proved, or the best solution meets the
    // bound of the objective. Called under the lock (or before the formatter is shared).
    bool end_boolean() const;
    // One progress row; called under the lock.
    void print(const std::string& comment);
    // Intermediary JSON, the callback and the end test after a stored bound; under the lock.
    void after_bound_update();

    const Instance& instance_;
    const Parameters& parameters_;
    Output& output_;
    std::unique_ptr<opttools::ComposeStream> os_;
    std::atomic<bool> end_ = false;
    std::mutex mutex_;
};

}  // namespace packing::rectangle
