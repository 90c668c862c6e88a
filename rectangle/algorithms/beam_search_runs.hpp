#pragma once

#include "rectangle/packing/algorithm_jobs.hpp"
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/thread_share.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace packing {

// The beam searches of a packing tree search: one iterative beam search 2 per guide (and
// whatever else tells the schemes apart), side by side on threads of their own or one after
// another in the not-anytime-sequential mode. Every search reports its improving solutions
// and the bound it proves to the tree search's formatter; in the not-anytime-deterministic
// mode each reports to a formatter of its own instead, and `run` merges their outputs in the
// order the searches were added, so the answer does not depend on which thread ends first.
//
// `Scheme` gives `to_solution(node)`; `Formatter` is the problem's algorithm formatter over
// `Instance` and `Output`.
template <typename Scheme, typename Instance, typename Output, typename Formatter>
class BeamSearchRuns {
public:
    using Parameters = typename Formatter::Parameters;
    using BeamParameters = treesearch::IterativeBeamSearch2Parameters<Scheme>;
    using BeamOutput = treesearch::IterativeBeamSearch2Output<Scheme>;

    // Queues grow without an end short of this.
    static constexpr std::int64_t kMaximumQueueSize = 100000000;

    BeamSearchRuns(const Instance& instance, const Parameters& parameters, Formatter& formatter,
                   OptimizationMode optimization_mode, std::int64_t not_anytime_queue_size)
        : instance_(instance), parameters_(parameters), formatter_(formatter),
          optimization_mode_(optimization_mode), not_anytime_queue_size_(not_anytime_queue_size)
    {
    }

    // Adds a beam search over a scheme built from `scheme_arguments`, with its queue growth
    // factor. Its comments read `label`, " q " and the queue size; when the parameters name a
    // search-tree path, its files are named after that path followed by `tree_suffix`.
    template <typename... SchemeArguments>
    void add(double growth_factor, std::string label, const std::string& tree_suffix,
             SchemeArguments&&... scheme_arguments)
    {
        auto run = std::make_unique<Run>(std::move(label), std::forward<SchemeArguments>(scheme_arguments)...);
        BeamParameters& beam = run->parameters;
        beam.timer = parameters_.timer;
        beam.timer.add_end_boolean(formatter_.end_flag());
        beam.verbosity_level = 0;
        beam.maximum_size_of_the_solution_pool = 1;
        beam.growth_factor = growth_factor;
        beam.minimum_size_of_the_queue = 1;
        beam.maximum_size_of_the_queue = kMaximumQueueSize;
        beam.maximum_number_of_nodes_expanded = -1;
        beam.global_history = false;
        if (optimization_mode_ != OptimizationMode::Anytime)
            beam.limit_to_two_passes(not_anytime_queue_size_);
        if (!parameters_.json_search_tree_path.empty())
            beam.json_search_tree_path = parameters_.json_search_tree_path + tree_suffix;

        if (deterministic()) {
            run->own_parameters = std::make_unique<Parameters>();
            run->own_parameters->timer = parameters_.timer;
            run->own_parameters->verbosity_level = 0;
            run->own_output = std::make_unique<Output>(instance_);
            run->own_formatter = std::make_unique<Formatter>(instance_, *run->own_parameters, *run->own_output);
            beam.timer.add_end_boolean(run->own_formatter->end_flag());
        }
        runs_.push_back(std::move(run));
    }

    std::size_t size() const { return runs_.size(); }

    // The nodes the searches that ended without failure generated, for the benchmarks.
    std::int64_t number_of_nodes() const
    {
        std::int64_t nodes = 0;
        for (const std::unique_ptr<Run>& run : runs_)
            nodes += run->number_of_nodes;
        return nodes;
    }

    // Runs every search to its end, then raises the exception of the failed search added
    // last, if any; otherwise, in the deterministic mode, merges the searches' outputs. A
    // thread that cannot be started stops the searches already started (through the
    // formatter's end flag) and raises the thread library's error once they have ended. With
    // `share_one_job`, searches side by side together take the processor share of one job.
    void run(const JobRunnerHooks& hooks = {}, bool share_one_job = false)
    {
        ExceptionSlots slots;
        std::vector<AlgorithmJob> jobs;
        for (const std::unique_ptr<Run>& run : runs_) {
            Formatter& reporting = deterministic() ? *run->own_formatter : formatter_;
            run->parameters.new_solution_callback = [this, &reporting,
                                                     run = run.get()](const treesearch::Output<Scheme>& beam) {
                report(*run, reporting, dynamic_cast<const BeamOutput&>(beam));
            };
            jobs.push_back(guarded_job(add_exception_slot(slots), [run = run.get()]() {
                run->number_of_nodes =
                    treesearch::iterative_beam_search_2(run->scheme, run->parameters).number_of_nodes_generated;
            }));
        }
        JobRunnerHooks runner_hooks = hooks;
        runner_hooks.stop_started_jobs = [this, stop = hooks.stop_started_jobs]() {
            formatter_.set_end();
            if (stop)
                stop();
        };
        const bool use_threads = optimization_mode_ != OptimizationMode::NotAnytimeSequential;
        if (share_one_job && use_threads && jobs.size() > 1)
            share_processor_as_one_job(jobs);
        run_algorithm_jobs(jobs, use_threads, runner_hooks);
        rethrow_latest_failure(slots);

        if (!deterministic())
            return;
        for (const std::unique_ptr<Run>& run : runs_) {
            formatter_.update_solution(run->own_output->solution_pool.best(),
                                       run->own_output->solution_pool.best_comment());
            formatter_.update_bounds(*run->own_output);
        }
    }

private:
    struct Run {
        template <typename... SchemeArguments>
        explicit Run(std::string run_label, SchemeArguments&&... scheme_arguments)
            : label(std::move(run_label)), scheme(std::forward<SchemeArguments>(scheme_arguments)...)
        {
        }

        std::string label;
        Scheme scheme;
        BeamParameters parameters;
        // Not-anytime-deterministic only: where the search reports until the merge.
        std::unique_ptr<Parameters> own_parameters;
        std::unique_ptr<Output> own_output;
        std::unique_ptr<Formatter> own_formatter;
        std::int64_t number_of_nodes = 0;
    };

    bool deterministic() const { return optimization_mode_ == OptimizationMode::NotAnytimeDeterministic; }

    // Side by side, the searches weigh on the processor like one algorithm job of the
    // optimiser, not like as many jobs as there are searches: each runs on a thread of its own
    // whose share it lowers to its part, so that on fewer cores than threads the other
    // algorithms of the call keep theirs. The calling thread, which keeps its share, only waits.
    static void share_processor_as_one_job(std::vector<AlgorithmJob>& jobs)
    {
        const auto searches = static_cast<int>(jobs.size());
        for (AlgorithmJob& job : jobs)
            job = [searches, search = std::move(job)]() {
                lower_current_thread_share(searches);
                search();
            };
        jobs.emplace_back([]() {});
    }

    // Reports the search's best node; a pass that dropped no node for lack of room proves it
    // optimal, and with it the bound of the objective (or that no packing exists).
    void report(Run& run, Formatter& formatter, const BeamOutput& beam) const
    {
        const auto solution = run.scheme.to_solution(beam.solution_pool.best());
        formatter.update_solution(solution, run.label + " q " + std::to_string(beam.maximum_size_of_the_queue));
        if (!beam.search_complete)
            return;
        if (!solution.feasible()) {
            formatter.update_infeasible();
            return;
        }
        if (instance_.objective() == Objective::BinPacking)
            formatter.update_bin_packing_bound(solution.number_of_bins());
        else if (instance_.objective() == Objective::Knapsack)
            formatter.update_knapsack_bound(solution.profit());
    }

    const Instance& instance_;
    const Parameters& parameters_;
    Formatter& formatter_;
    OptimizationMode optimization_mode_;
    std::int64_t not_anytime_queue_size_;
    std::vector<std::unique_ptr<Run>> runs_;
};

}  // namespace packing
