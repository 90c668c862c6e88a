#include "rectangle/opttools/timer.hpp"

namespace opttools {

double Timer::elapsed_time() const
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e9;
}

bool Timer::needs_to_end() const
{
    for (const std::atomic<bool>* end_boolean : end_booleans)
        if (end_boolean->load(std::memory_order_relaxed))
            return true;
    // Written as "not within the limit" so that a NaN limit also ends the run.
    return !(elapsed_time() <= time_limit);
}

Timer& Timer::add_end_boolean(const std::atomic<bool>* end_boolean)
{
    end_booleans.push_back(end_boolean);
    return *this;
}

}  // namespace opttools
