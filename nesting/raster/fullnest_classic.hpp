#pragma once
// RARO DODI classic: a time-bounded local search over complete greedy layouts. It builds
// fresh layouts in changing item orders, keeps the best few in a pool of 5, and repeatedly
// ruins and re-places part of a pooled layout (the repair step). Layouts are compared by
// used width, then by the roughness of their right frontier. Progress goes out as partial
// plans (worker 0's first layout) and best plans; the answer is the run's statistics with
// the best layout.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "records/classic_plan_records.hpp"
#include "records/fresh_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr double kMaxClassicSeconds = 1800;
inline constexpr std::uint64_t kClassicWorkLimit = 1'000'000'000;
inline constexpr std::int64_t kMaxClassicStripWidth = 16'000'000;
inline constexpr std::size_t kClassicPoolSize = 5;
inline constexpr std::uint64_t kMaxClassicIterations = 100'000;
inline constexpr std::int64_t kClassicPartialPeriodMs = 160;
inline constexpr std::string_view kInvalidClassicTimeLimit = "Invalid RARO DODI time limit";
inline constexpr std::string_view kClassicStripWidthLimit = "RARO DODI strip width limit exceeded";

// Where a run sends its progress; either may be empty.
struct ClassicEvents {
  std::function<void(const models::fullnest_classic::Plan&)> partial;  // worker 0's first layout so far
  std::function<void(const models::fullnest_classic::Stats&)> best;    // a new best plan with the counters
};

std::expected<models::fullnest_classic::Stats, std::string> run_fullnest_classic(
    models::fullnest_classic::Request request, const CancelFlag& stop, const ClassicEvents& events);

}  // namespace brennholt::raster
