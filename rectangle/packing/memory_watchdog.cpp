#include "rectangle/packing/memory_watchdog.hpp"

#include "rectangle/packing/process_memory.hpp"

#include <chrono>
#include <exception>

namespace packing {
namespace {

constexpr auto kPollInterval = std::chrono::seconds(1);
// The wait between two polls is cut into slices so that the optimiser, which raises the end
// flag when its jobs are done, does not wait for the rest of a second to join the thread.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

void watch_memory(const MemoryWatch& watch, const WorkingSetQuery& working_set_bytes)
{
    while (!watch.ended() && !watch.timer->needs_to_end()) {
        const auto next_poll = std::chrono::steady_clock::now() + kPollInterval;
        while (std::chrono::steady_clock::now() < next_poll) {
            std::this_thread::sleep_for(kWaitSlice);
            if (watch.ended())
                return;
        }
        if (watch.timer->needs_to_end())
            return;
        const std::uint64_t mebibytes = working_set_bytes() >> 20;
        if (mebibytes >= static_cast<std::uint64_t>(watch.memory_limit))
            watch.set_end();
    }
}

}  // namespace

std::thread start_memory_watchdog(MemoryWatch watch, WorkingSetQuery working_set_bytes)
{
    if (!working_set_bytes)
        working_set_bytes = process_working_set_bytes;
    return std::thread(watch_memory, std::move(watch), std::move(working_set_bytes));
}

void run_watched_jobs(const std::vector<AlgorithmJob>& jobs, bool use_threads, const MemoryWatch& watch,
                      const JobRunnerHooks& hooks)
{
    std::thread watchdog;
    if (watch.memory_limit >= 1)
        watchdog = start_memory_watchdog(watch);
    JobRunnerHooks runner_hooks = hooks;
    runner_hooks.stop_started_jobs = [&watch, stop = hooks.stop_started_jobs]() {
        watch.set_end();
        if (stop)
            stop();
    };
    std::exception_ptr failure;
    try {
        run_algorithm_jobs(jobs, use_threads, runner_hooks);
    } catch (...) {
        failure = std::current_exception();
    }
    if (watchdog.joinable()) {
        watch.set_end();
        watchdog.join();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace packing
