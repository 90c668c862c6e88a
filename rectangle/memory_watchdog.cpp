#include "rectangle/memory_watchdog.hpp"

#include "rectangle/process_memory.hpp"

namespace packing::rectangle {
namespace {

constexpr auto kPollInterval = std::chrono::seconds(1);
// The wait between two polls is cut into slices so that the optimiser, which raises the end
// flag when its jobs are done, does not wait for the rest of a second to join the thread.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

bool should_stop(const AlgorithmFormatter& formatter, const OptimizeParameters& parameters)
{
    return formatter.ended() || parameters.timer.needs_to_end();
}

void watch_memory(AlgorithmFormatter& formatter, const OptimizeParameters& parameters,
                  const WorkingSetQuery& working_set_bytes)
{
    while (!should_stop(formatter, parameters)) {
        const auto next_poll = std::chrono::steady_clock::now() + kPollInterval;
        while (std::chrono::steady_clock::now() < next_poll) {
            std::this_thread::sleep_for(kWaitSlice);
            if (formatter.ended())
                return;
        }
        if (parameters.timer.needs_to_end())
            return;
        const std::uint64_t mebibytes = working_set_bytes() >> 20;
        if (mebibytes >= static_cast<std::uint64_t>(parameters.memory_limit))
            formatter.set_end();
    }
}

}  // namespace

std::thread start_memory_watchdog(AlgorithmFormatter& formatter, const OptimizeParameters& parameters,
                                  WorkingSetQuery working_set_bytes)
{
    if (!working_set_bytes)
        working_set_bytes = process_working_set_bytes;
    return std::thread(watch_memory, std::ref(formatter), std::cref(parameters), std::move(working_set_bytes));
}

}  // namespace packing::rectangle
