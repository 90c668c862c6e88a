#pragma once
// The cancel flag of a raster job and the text every RARO DODI-family operation answers
// when it finds the flag raised. The flag is set by a stop command on another thread; a
// relaxed load is enough, since a late read only delays the stop.

#include <atomic>
#include <string>
#include <string_view>

namespace brennholt::raster {

using CancelFlag = std::atomic<bool>;

inline constexpr std::string_view kRasterStopped = "RARO DODI stopped";

inline bool stop_requested(const CancelFlag& stop) { return stop.load(std::memory_order_relaxed); }

inline std::string stopped_text() { return std::string(kRasterStopped); }

}  // namespace brennholt::raster
