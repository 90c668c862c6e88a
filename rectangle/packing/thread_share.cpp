#include "rectangle/packing/thread_share.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace packing {
namespace {

// Each nice step divides a thread's weight by about 1.25; 19 is the lowest priority.
constexpr double kWeightPerNiceStep = 1.25;
constexpr int kLowestNice = 19;

}  // namespace

int nice_steps_for_share(int threads)
{
    if (threads <= 1)
        return 0;
    return static_cast<int>(std::lround(std::log(static_cast<double>(threads)) / std::log(kWeightPerNiceStep)));
}

void lower_current_thread_share(int threads)
{
    const int steps = nice_steps_for_share(threads);
    if (steps == 0)
        return;
    // On Linux a thread's nice value is its own; the thread is named by its id.
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return;
    // A failure leaves the thread as it was: the share is a preference, not a need.
    static_cast<void>(setpriority(PRIO_PROCESS, thread, std::min(kLowestNice, current + steps)));
}

}  // namespace packing
