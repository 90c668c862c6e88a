#pragma once
// The cancel flag of a raster job and the texts the operations answer when they find it
// raised: "RARO DODI stopped" for the RARO DODI family, plain "stopped" for the polygon and
// occupancy services. The flag is set by a stop command on another thread; a
// relaxed load is enough, since a late read only delays the stop.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace brennholt::raster {

using CancelFlag = std::atomic<bool>;

inline constexpr std::string_view kRasterStopped = "RARO DODI stopped";
inline constexpr std::string_view kServiceStopped = "stopped";

inline bool stop_requested(const CancelFlag& stop) { return stop.load(std::memory_order_relaxed); }

inline std::string stopped_text() { return std::string(kRasterStopped); }

// Long loops over points read the flag before every 4096th step.
inline constexpr std::size_t kPointPollPeriod = 4096;
inline bool stop_due(std::size_t step, const CancelFlag& stop) {
  return step % kPointPollPeriod == 0 && stop_requested(stop);
}

}  // namespace brennholt::raster
