/*
 * Runs a list of jobs on the calling thread or on several threads and brings their exceptions back
 * to the caller. A job gets a slot, is wrapped by `guarded_job`, and is run; the slots are
 * examined once all jobs have ended. The guard matters with threads, since an exception that
 * escapes a thread's function terminates the program.
 */
#include "rectangle/packing/algorithm_jobs.hpp"

namespace packing {
namespace {

std::thread start_job_thread(const JobRunnerHooks& hooks, const AlgorithmJob& job)
{
    if (hooks.start_thread)
        return hooks.start_thread(job);
    return std::thread(job);
}

// Joins every thread that was started; the first failure is raised after the others.
void join_all(std::vector<std::thread>& threads)
{
    std::exception_ptr failure;
    for (std::thread& thread : threads) {
        if (!thread.joinable())
            continue;
        try {
            thread.join();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace

std::exception_ptr* add_exception_slot(ExceptionSlots& slots)
{
    // A forward list never moves its elements, so pointers handed out earlier stay valid as slots
    // are added.
    slots.emplace_front();
    return &slots.front();
}

AlgorithmJob guarded_job(std::exception_ptr* slot, std::function<void()> body)
{
    // The job keeps a bare pointer, so the slot list must outlive it. With a slot per job, threads
    // write to separate objects and need no lock.
    return [slot, body = std::move(body)]() {
        try {
            body();
        } catch (...) {
            *slot = std::current_exception();
        }
    };
}

void rethrow_latest_failure(const ExceptionSlots& slots)
{
    for (const std::exception_ptr& slot : slots)
        if (slot)
            std::rethrow_exception(slot);
}

void run_algorithm_jobs(const std::vector<AlgorithmJob>& jobs, bool use_threads, const JobRunnerHooks& hooks)
{
    if (jobs.empty())
        return;
    // Without threads an exception from an unguarded job leaves at once, and the later jobs do not
    // run.
    if (!use_threads) {
        for (const AlgorithmJob& job : jobs)
            job();
        return;
    }

    std::vector<std::thread> threads;
    // The subtraction cannot wrap, as an empty list has already returned. Three jobs reserve two
    // places, so adding a started thread never reallocates.
    threads.reserve(jobs.size() - 1);
    std::exception_ptr failure;
    try {
        for (std::size_t position = 0; position + 1 < jobs.size(); ++position)
            threads.push_back(start_job_thread(hooks, jobs[position]));
    } catch (...) {
        // The failure is held back because destroying a thread that is still joinable terminates
        // the program.
        failure = std::current_exception();
        if (hooks.stop_started_jobs)
            hooks.stop_started_jobs();
    }
    // The last job runs here unless starting the others failed; a job that raises still
    // leaves every thread joined before the exception goes on.
    if (!failure) {
        try {
            jobs.back()();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        join_all(threads);
    } catch (...) {
        // A join failure is kept only when no earlier one exists, so the first cause is the one
        // raised.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace packing
