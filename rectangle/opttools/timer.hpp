#pragma once

#include <atomic>
#include <chrono>
#include <limits>
#include <vector>

namespace opttools {

// Stop condition shared by every algorithm: a time limit measured from `start`, plus end flags
// raised by other threads (a bound met, the memory watchdog, the end of the job list).
// Copies keep the same start, limit and flags, so a sub-algorithm obeys its caller's stops.
struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double time_limit = std::numeric_limits<double>::infinity();  // seconds
    // Not owned: every flag outlives the timer and all its copies.
    std::vector<const std::atomic<bool>*> end_booleans;

    double elapsed_time() const;

    // Polled inside search loops: the flags are read first, the clock only when none is set.
    bool needs_to_end() const;

    Timer& add_end_boolean(const std::atomic<bool>* end_boolean);
};

}  // namespace opttools
