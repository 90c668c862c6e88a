#pragma once

#include <exception>
#include <forward_list>
#include <functional>
#include <thread>
#include <vector>

namespace packing {

// One algorithm run of an optimiser call, or one guide of a tree search.
using AlgorithmJob = std::function<void()>;

// One captured exception per job, newest job first: the optimiser raises the exception of the
// failed job created last.
using ExceptionSlots = std::forward_list<std::exception_ptr>;

// Adds an empty slot at the front and returns it; the slot stays where it is until the list
// is destroyed.
std::exception_ptr* add_exception_slot(ExceptionSlots& slots);

// `body` run so that it never raises: its exception is stored in `slot` and the other jobs go on.
AlgorithmJob guarded_job(std::exception_ptr* slot, std::function<void()> body);

// Raises the first exception of the list (the failed job created last), if any.
void rethrow_latest_failure(const ExceptionSlots& slots);

// Seams of the runner, replaced by tests.
struct JobRunnerHooks {
    // Called when a job thread cannot be started, before the threads already started are
    // joined, so that their jobs end early.
    std::function<void()> stop_started_jobs;
    // Starts the thread of one job.
    std::function<std::thread(const AlgorithmJob&)> start_thread;
};

// Runs the jobs to their end. Without threads: one after another on the calling thread, in
// order. With threads: every job but the last on a thread of its own, the last on the calling
// thread, then the threads are joined in order. A thread that cannot be started raises the
// thread library's system error, but only after the threads already started have been
// joined; so does a failing join, after the remaining joins.
void run_algorithm_jobs(const std::vector<AlgorithmJob>& jobs, bool use_threads, const JobRunnerHooks& hooks = {});

}  // namespace packing
