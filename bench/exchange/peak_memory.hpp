#pragma once
// Peak resident memory of one piece of work: it runs in a forked child whose peak is reset
// just before the work starts, so the figure holds what the work itself touched (its input
// included), not what the benchmark program held before.

#include <cstddef>
#include <functional>

namespace brennholt::bench {

// Megabytes at the peak, or a negative number when the child failed.
double peak_rss_mb(const std::function<void()>& work);

// Megabytes the peak rose above what was resident when the work began: the work's own memory,
// without its input made before.
double peak_growth_mb(const std::function<void()>& work);

}  // namespace brennholt::bench
