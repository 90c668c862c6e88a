#pragma once

#include "rectangle/opttools/timer.hpp"
#include "rectangle/packing/algorithm_jobs.hpp"

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace packing {

// The query of the memory in use; tests replace it.
using WorkingSetQuery = std::function<std::uint64_t()>;

// What the watchdog of an optimiser call watches and stops: the end flag of the call's
// formatter, the caller's timer and its memory limit in MiB.
struct MemoryWatch {
    std::function<bool()> ended;
    std::function<void()> set_end;
    const opttools::Timer* timer = nullptr;
    std::int64_t memory_limit = 0;
};

// Once a second, while the end flag is down and the timer runs, reads the process's working
// set and raises the end flag when it reaches the memory limit; every job polls that flag, so
// the whole search stops. Returns when the flag is up or the timer says to end. The caller
// raises the flag after its jobs and joins the thread. Starting the thread may raise the
// thread library's system error.
std::thread start_memory_watchdog(MemoryWatch watch, WorkingSetQuery working_set_bytes = {});

// The watch over an optimiser's formatter and parameters (`memory_limit`, `timer`).
template <typename Formatter, typename Parameters>
MemoryWatch memory_watch(Formatter& formatter, const Parameters& parameters)
{
    return {[&formatter]() { return formatter.ended(); }, [&formatter]() { formatter.set_end(); }, &parameters.timer,
            parameters.memory_limit};
}

template <typename Formatter, typename Parameters>
std::thread start_memory_watchdog(Formatter& formatter, const Parameters& parameters,
                                  WorkingSetQuery working_set_bytes = {})
{
    return start_memory_watchdog(memory_watch(formatter, parameters), std::move(working_set_bytes));
}

// Runs the jobs of an optimiser call (see `run_algorithm_jobs`) with the memory watchdog
// beside them when the limit is at least 1 MiB. Whatever happens, the watchdog is stopped
// (through the end flag) and joined before this returns or raises; a job thread that cannot
// be started raises the end flag first, so that the jobs already started end early, and its
// error leaves only once they and the watchdog are joined.
void run_watched_jobs(const std::vector<AlgorithmJob>& jobs, bool use_threads, const MemoryWatch& watch,
                      const JobRunnerHooks& hooks = {});

}  // namespace packing
