#pragma once

#include "rectangle/algorithm_formatter.hpp"
#include "rectangle/instance.hpp"
#include "rectangle/optimize_parameters.hpp"
#include "rectangle/output.hpp"

#include <list>

namespace packing::rectangle {

// Hands each job of an optimiser call the parameters and the formatter it reports to. Jobs
// share the caller's parameters and the main formatter, except in "not-anytime-deterministic"
// mode: there every job reports to an output and a formatter of its own, merged by the
// optimiser in creation order after all jobs have ended, so the answer does not depend on
// which thread was faster.
class JobContext {
public:
    struct JobReporting {
        const OptimizeParameters& parameters;
        AlgorithmFormatter& formatter;
    };

    JobContext(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& main_formatter,
               const Output& main_output);
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    JobReporting next_job();

    bool deterministic() const { return deterministic_; }
    // The jobs' own outputs, in creation order (deterministic mode only).
    const std::list<Output>& job_outputs() const { return job_outputs_; }

private:
    const Instance& instance_;
    const OptimizeParameters& parameters_;
    AlgorithmFormatter& main_formatter_;
    const Output& main_output_;
    bool deterministic_;
    // The caller's parameters, silent, stopped by the main formatter's end flag; shared by the
    // jobs' own formatters.
    OptimizeParameters sub_parameters_;
    std::list<Output> job_outputs_;
    std::list<AlgorithmFormatter> job_formatters_;
};

}  // namespace packing::rectangle
