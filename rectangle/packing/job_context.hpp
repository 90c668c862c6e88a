#pragma once

#include "rectangle/packing/algorithm_jobs.hpp"
#include "rectangle/packing/optimization_mode.hpp"

#include <list>
#include <utility>
#include <vector>

namespace packing {

// Hands each job of an optimiser call the parameters and the formatter it reports to. Jobs
// share the caller's parameters and the main formatter, except in "not-anytime-deterministic"
// mode: there every job reports to an output and a formatter of its own, merged by the
// optimiser in creation order after all jobs have ended, so the answer does not depend on
// which thread was faster. A job's own output starts from what the main output proves:
// `seed_job_output(main, job, objective)`, found by argument-dependent lookup, copies it.
template <typename Instance, typename OptimizeParameters, typename Formatter, typename Output>
class JobContext {
public:
    struct JobReporting {
        const OptimizeParameters& parameters;
        Formatter& formatter;
    };

    JobContext(const Instance& instance, const OptimizeParameters& parameters, Formatter& main_formatter,
               const Output& main_output)
        : instance_(instance),
          parameters_(parameters),
          main_formatter_(main_formatter),
          main_output_(main_output),
          deterministic_(parameters.optimization_mode == OptimizationMode::NotAnytimeDeterministic),
          sub_parameters_(parameters)
    {
        sub_parameters_.timer.add_end_boolean(main_formatter.end_flag());
        sub_parameters_.verbosity_level = 0;
        sub_parameters_.messages_to_stdout = false;
        sub_parameters_.messages_path.clear();
        sub_parameters_.messages_streams.clear();
        sub_parameters_.json_output = false;
        sub_parameters_.new_solution_callback = [](const auto&) {};
    }
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    JobReporting next_job()
    {
        if (!deterministic_)
            return {parameters_, main_formatter_};
        Output& output = job_outputs_.emplace_back(instance_);
        seed_job_output(main_output_, output, instance_.objective());
        Formatter& formatter = job_formatters_.emplace_back(instance_, sub_parameters_, output);
        return {sub_parameters_, formatter};
    }

    bool deterministic() const { return deterministic_; }
    // The jobs' own outputs, in creation order (deterministic mode only).
    const std::list<Output>& job_outputs() const { return job_outputs_; }

    // Deterministic mode, after the jobs: each job's best solution, then its bounds, into the
    // main formatter in creation order.
    void merge_job_outputs()
    {
        for (const Output& job_output : job_outputs_) {
            main_formatter_.update_solution(job_output.solution_pool.best(), job_output.solution_pool.best_comment());
            main_formatter_.update_bounds(job_output);
        }
    }

private:
    const Instance& instance_;
    const OptimizeParameters& parameters_;
    Formatter& main_formatter_;
    const Output& main_output_;
    bool deterministic_;
    // The caller's parameters, silent, stopped by the main formatter's end flag; shared by the
    // jobs' own formatters.
    OptimizeParameters sub_parameters_;
    std::list<Output> job_outputs_;
    std::list<Formatter> job_formatters_;
};

// The jobs of one optimiser call, each with its exception slot and the reporting its context
// gives it, in creation order.
template <typename Context>
class JobList {
public:
    explicit JobList(Context& context) : context_(context) {}

    // `body(parameters, formatter)` runs the job.
    template <typename Body>
    void add(Body body)
    {
        const typename Context::JobReporting reporting = context_.next_job();
        std::exception_ptr* slot = add_exception_slot(slots_);
        jobs_.push_back(guarded_job(slot, [&parameters = reporting.parameters, &formatter = reporting.formatter,
                                           body = std::move(body)]() { body(parameters, formatter); }));
    }

    const std::vector<AlgorithmJob>& jobs() const { return jobs_; }
    const ExceptionSlots& slots() const { return slots_; }

private:
    Context& context_;
    ExceptionSlots slots_;
    std::vector<AlgorithmJob> jobs_;
};

}  // namespace packing
