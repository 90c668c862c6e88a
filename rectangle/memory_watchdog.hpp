#pragma once

#include "rectangle/algorithm_formatter.hpp"
#include "rectangle/optimize_parameters.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace packing::rectangle {

// The query of the memory in use; tests replace it.
using WorkingSetQuery = std::function<std::uint64_t()>;

// Once a second, while the formatter's end flag is down and the caller's timer runs, reads
// the process's working set and raises the end flag when it reaches `memory_limit` MiB; every
// job polls that flag, so the whole search stops. Returns when the flag is up or the timer
// says to end. The caller raises the flag after its jobs and joins the thread.
std::thread start_memory_watchdog(AlgorithmFormatter& formatter, const OptimizeParameters& parameters,
                                  WorkingSetQuery working_set_bytes = {});

}  // namespace packing::rectangle
